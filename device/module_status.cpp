// SPDX-License-Identifier: MIT
#include "device/module_status.h"

namespace ryvorn {

// Codes without a failure text of their own, ofAvailability among them, fall to the default text.
const char* FunctionFailureText(uint8_t function) {
    switch (function) {
        case ofInfo: return "Info Function Failed";
        case ofWrite: return "Write Function Failed";
        case ofRead: return "Read Function Failed";
        case ofVerify: return "Verify Function Failed";
        case ofLoad: return "Load Function Failed";
        case ofSave: return "Save Function Failed";
        case ofQuery: return "Query Function Failed";
        case ofSet: return "Set Function Failed";
        case ofReset: return "Reset Function Failed";
        case ofUpdate: return "Update Function Failed";
        case ofMark: return "Mark Function Failed";
        case ofClear: return "Clear Function Failed";
        case ofCommand: return "Command Function Failed";
        case ofSelect: return "Select Function Failed";
        case ofQuerySelect: return "QuerySelect Function Failed";
        case ofGetPassphrase: return "Get Encryption passphrase failed";
        case ofSetPassphrase: return "Set Encryption passphrase failed";
        // The file codes spell "failed" in lower case, unlike the module codes.
        case ofReadFile: return "Read Function failed";
        case ofWriteFile: return "Write Function failed";
        default: return "Unknown Command Failed";
    }
}

// Unlike FunctionFailureText, the file codes share a name with the module codes, so ofWriteFile
// prints "Write" and ofReadFile prints "Read"; any other unnamed code is spelled out, e.g. 40
// gives "function 40".
std::string FunctionName(uint8_t function) {
    switch (function) {
        case ofAvailability: return "Availability";
        case ofInfo: return "Info";
        case ofWrite:
        case ofWriteFile: return "Write";
        case ofRead:
        case ofReadFile: return "Read";
        case ofVerify: return "Verify";
        case ofLoad: return "Load";
        case ofSave: return "Save";
        case ofQuery: return "Query";
        case ofSet: return "Set";
        case ofReset: return "Reset";
        case ofUpdate: return "Update";
        case ofMark: return "Mark";
        case ofClear: return "Clear";
        case ofCommand: return "Command";
        case ofSelect: return "Select";
        case ofQuerySelect: return "QuerySelect";
        case ofGetPassphrase: return "Get passphrase";
        case ofSetPassphrase: return "Set passphrase";
        default: return "function " + std::to_string(function);
    }
}

// Only three statuses have a text of their own, so Pending, Ok and NotPresent all give ", Unknown
// result"; each text starts with its comma so that it joins the failure text directly.
const char* ModuleStatusText(TOxModuleStatus status) {
    switch (status) {
        case TOxModuleStatus::DataError: return ", Data error";
        case TOxModuleStatus::CommunicationError: return ", Communication error";
        case TOxModuleStatus::Busy: return ", Busy";
        default: return ", Unknown result";
    }
}

// For example, "Program", ofLoad, Busy and no reason give "Program Load Function Failed, Busy";
// with reason "timeout" the line ends ", Busy (timeout)".
std::string FailureReport(const std::string& moduleName, uint8_t function, TOxModuleStatus status,
                          const std::string& reason) {
    std::string report = moduleName + " " + FunctionFailureText(function) + ModuleStatusText(status);
    // An empty reason adds nothing, so no empty brackets appear.
    if (!reason.empty()) report += " (" + reason + ")";
    return report;
}

}  // namespace ryvorn
