// SPDX-License-Identifier: MIT
#pragma once

#include "device/modules/config_data.h"

namespace ryvorn {

class TOxSbcConfigModule;

// The Config module's operations as the configuration thread calls them: synchronous,
// each reporting whether the controller accepted, refused or did not answer. Tests put
// an in-memory controller behind it.
class TConfigOperations {
  public:
    virtual ~TConfigOperations() = default;
    virtual TConfigOutcome DiscoverNode(TSbcConfigDiscover& record) = 0;
    virtual TConfigOutcome DiscoverProperty(TSbcConfigPropertyInfo& record) = 0;
    virtual TConfigOutcome ReadValue(TSbcConfigPropertyGet& record) = 0;
    virtual TConfigOutcome WriteValue(TSbcConfigPropertySet& record, bool acknowledged) = 0;
};

// The operations of a device's Config module.
class TModuleConfigOperations : public TConfigOperations {
  public:
    explicit TModuleConfigOperations(TOxSbcConfigModule& module) : Module_(module) {}
    TConfigOutcome DiscoverNode(TSbcConfigDiscover& record) override;
    TConfigOutcome DiscoverProperty(TSbcConfigPropertyInfo& record) override;
    TConfigOutcome ReadValue(TSbcConfigPropertyGet& record) override;
    TConfigOutcome WriteValue(TSbcConfigPropertySet& record, bool acknowledged) override;

  private:
    TOxSbcConfigModule& Module_;
};

}  // namespace ryvorn
