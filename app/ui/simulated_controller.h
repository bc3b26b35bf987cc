// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace ryvorn {

// A simulated controller for trying the application without one: a child ryvorn-sim
// answering on UDP at a loopback address. It ends with the application, also when the
// application itself is killed.
class TSimulatedController {
  public:
    TSimulatedController() = default;
    ~TSimulatedController();

    // identity: empty, a hex id code ("0617"), or KEY=HEX settings separated by commas
    // ("id=0617,serial=1234"). False, with the reason in error, when it did not start.
    bool Start(const QString& identity, QString& error);
    void Stop();

    QString Host() const { return Host_; }
    int Port() const { return Port_; }
    // Where ryvorn-sim is looked for: beside this program, then the build tree, then PATH.
    static QString Program();
    static QStringList IdentityArguments(const QString& identity);

  private:
    bool StartOn(const QString& program, const QString& endpoint, const QString& identity, QString& error);

    QProcess Process_;
    QString Host_;
    int Port_ = 0;
};

}  // namespace ryvorn
