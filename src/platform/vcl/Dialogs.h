#pragma once
// Message boxes. Texts keep the system's bare CR (#13) as line break; it becomes a newline only
// when the box is drawn. Every box goes through MessageBoxes::Show, so that tests can answer them
// and read what was shown.

#include "platform/vcl/Controls.h"

#include <QString>
#include <QStringList>

#include <functional>

enum TMsgDlgType {
    mtWarning,
    mtError,
    mtInformation,
    mtConfirmation,
    mtCustom, // no icon: the plain box of ShowMessage
};

enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
};
using TMsgDlgButtons = unsigned;
inline constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
inline constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;

// Flags and answers of Application->MessageBox, as Windows numbers them.
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_OKCANCEL = 0x1;
inline constexpr int MB_YESNOCANCEL = 0x3;
inline constexpr int MB_YESNO = 0x4;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONSTOP = MB_ICONERROR;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONEXCLAMATION = MB_ICONWARNING;
inline constexpr int MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = mrOk;
inline constexpr int IDCANCEL = mrCancel;
inline constexpr int IDYES = mrYes;
inline constexpr int IDNO = mrNo;

namespace vcl
{

// One box as it is asked for.
struct MessageRecord {
    TMsgDlgType type = mtCustom;
    QString caption;
    QString text; // with the system's CR line breaks
    TMsgDlgButtons buttons = mbOK;
    // Own button captions (the suite's message dialog), left to right. When given they replace
    // `buttons`, and the answer is CustomButtonResult(index).
    QStringList customButtons;
};

inline constexpr int CustomButtonResult(int index)
{
    return 100 + index;
}

class MessageBoxes
{
public:
    using Answerer = std::function<int(const MessageRecord&)>;

    // With an answerer every box is answered by it and none is drawn; an empty function puts the
    // real boxes back.
    static void SetAnswerer(Answerer answerer);
    static bool HasAnswerer();

    // Shows the box (or asks the answerer) and gives the answer: an mr* value of a button of the
    // box, or CustomButtonResult(i).
    static int Show(const MessageRecord& box);

    // Number of MessageBeep calls of the run.
    static int BeepCount();
};

// The text as a box draws it: CR LF and bare CR become "\n".
QString DisplayText(const QString& text);

// The error box of the exception display: caption the application's title, one OK button.
void ShowErrorBox(const QString& text);

} // namespace vcl

// A box without icon, with the application's title and one OK button.
void ShowMessage(const QString& text);

// A box with the icon and caption of its type and the given buttons; the answer is the button chosen
// (mrCancel when closed without a choice and a Cancel button is there, else mrNo, else mrOk).
TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons);

// The exclamation beep.
void MessageBeep();
