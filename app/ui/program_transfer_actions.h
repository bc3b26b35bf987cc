// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace ryvorn {

class TfrmMainExt;
class TZimraProgram;

// The main window's "Program" menu: the project's program and recipes written to, read
// from and verified against the controller through the transfer controller and its dialog,
// so that one program's whole road can be walked in the application. Outcomes go to the
// report memo; a read program replaces the stored one only when it was read whole.
class TProgramTransferActions : public QObject {
    Q_OBJECT

  public:
    TProgramTransferActions(TfrmMainExt& window, QMenu& menu);

    // Enabled while on line with an identified controller.
    void UpdateEnabled();

    void WriteProgram();
    void ReadProgram();
    void VerifyProgram();
    void WriteRecipes();
    void ReadRecipes();

  private:
    QAction* Add(QMenu& menu, const char* caption, void (TProgramTransferActions::*slot)());
    std::string Folder() const;
    void Report(const std::string& line);
    void Fail(const std::string& what, const std::string& why);
    // The project's stored program and the controller's, read through the transfer
    // dialog; nullptr (the failure reported) when the read did not end well.
    std::unique_ptr<TZimraProgram> ReadFromDevice(const std::string& what, TZimraProgram& stored,
                                                  bool storedRequired, bool& keepsOptionMask);

    TfrmMainExt& Window_;
    std::vector<QAction*> Actions_;
};

}  // namespace ryvorn
