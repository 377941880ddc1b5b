/*
 * Turns every message request into a MessageRecord and sends it through MessageBoxes::Show. There
 * an installed answerer replies in place of the user; otherwise showRealBox draws a QMessageBox
 * with either custom captions or standard buttons. The button clicked is then translated back into
 * a number for the caller.
 */
#include "platform/vcl/Dialogs.h"

#include "platform/vcl/Forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <array>

namespace vcl
{

namespace
{

MessageBoxes::Answerer& answerer()
{
    // A static inside the function is built on first use, so an answerer can be installed even
    // during static initialization.
    static MessageBoxes::Answerer current;
    return current;
}

int beepCount = 0;

struct ButtonKind {
    TMsgDlgBtn button;
    QMessageBox::StandardButton standard;
    TModalResult result;
    const char* caption;
};

// The order matters: buttons are added in this sequence and the first one wanted becomes the
// default. With mbYesNoCancel that is mbYes.
const std::array<ButtonKind, 4> buttonKinds{{
    {mbYes, QMessageBox::Yes, mrYes, "&Sí"},
    {mbNo, QMessageBox::No, mrNo, "&No"},
    {mbOK, QMessageBox::Ok, mrOk, "Aceptar"},
    {mbCancel, QMessageBox::Cancel, mrCancel, "Cancelar"},
}};

QMessageBox::Icon iconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    case mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

QString captionOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QStringLiteral("Advertencia");
    case mtError:
        return QStringLiteral("Error");
    case mtInformation:
        return QStringLiteral("Información");
    case mtConfirmation:
        return QStringLiteral("Confirmación");
    case mtCustom:
        break;
    }
    return ApplicationTitle();
}

// The answer of a box closed without a choice (Esc or the window's close button).
int escapeResult(TMsgDlgButtons buttons)
{
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbNo) return mrNo;
    return mrOk;
}

int showCustomButtons(QMessageBox& box, const QStringList& captions)
{
    // Needs at least one caption, which showRealBox checks. The last one doubles as the escape
    // button: with three captions, closing the box gives 102.
    std::vector<QAbstractButton*> buttons;
    for (const QString& caption : captions)
        buttons.push_back(box.addButton(caption, QMessageBox::AcceptRole));
    box.setEscapeButton(buttons.back());
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return CustomButtonResult(static_cast<int>(i));
    return CustomButtonResult(static_cast<int>(buttons.size()) - 1);
}

int showStandardButtons(QMessageBox& box, TMsgDlgButtons wanted)
{
    // Guarantees at least one button, so buttons.front() below is valid; a value of 0 shows a
    // plain "Aceptar" box.
    if ((wanted & (mbYes | mbNo | mbOK | mbCancel)) == 0) wanted = mbOK;
    const int escape = escapeResult(wanted);
    std::vector<std::pair<QPushButton*, int>> buttons;
    for (const ButtonKind& kind : buttonKinds) {
        if (!(wanted & kind.button)) continue;
        QPushButton* button = box.addButton(kind.standard);
        // The standard button keeps its role in Qt; only its caption is replaced.
        button->setText(QString::fromUtf8(kind.caption));
        buttons.emplace_back(button, kind.result);
        // Ties Esc to the same answer that is returned when no button matches. For mbOKCancel that
        // is mrCancel.
        if (kind.result == escape) box.setEscapeButton(button);
    }
    box.setDefaultButton(buttons.front().first);
    box.exec();
    for (const auto& [button, result] : buttons)
        if (box.clickedButton() == button) return result;
    return escape;
}

int showRealBox(const MessageRecord& record)
{
    // A modal window comes first, so that the box belongs to the dialog currently holding the
    // input.
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent) parent = QApplication::activeWindow();
    QMessageBox box(parent);
    box.setIcon(iconOf(record.type));
    box.setWindowTitle(record.caption);
    // Otherwise Qt could take a text containing tags for rich text and hide parts of it.
    box.setTextFormat(Qt::PlainText);
    box.setText(DisplayText(record.text));
    if (!record.customButtons.isEmpty()) return showCustomButtons(box, record.customButtons);
    return showStandardButtons(box, record.buttons);
}

} // namespace

void MessageBoxes::SetAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

bool MessageBoxes::HasAnswerer()
{
    return static_cast<bool>(answerer());
}

int MessageBoxes::Show(const MessageRecord& box)
{
    // The answerer receives the record untouched, with its CR breaks still in the text, and its
    // number is returned unchecked.
    if (answerer()) return answerer()(box);
    return showRealBox(box);
}

int MessageBoxes::BeepCount()
{
    return beepCount;
}

QString DisplayText(const QString& text)
{
    QString shown = text;
    // Pairs go first; replacing the bare CR beforehand would turn each CR LF into two line breaks.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void ShowErrorBox(const QString& text)
{
    MessageBoxes::Show({.type = mtError, .caption = ApplicationTitle(), .text = text, .buttons = mbOK});
}

} // namespace vcl

void ShowMessage(const QString& text)
{
    vcl::MessageBoxes::Show(
        {.type = mtCustom, .caption = vcl::ApplicationTitle(), .text = text, .buttons = mbOK});
}

TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    const int answer = vcl::MessageBoxes::Show(
        {.type = type, .caption = vcl::captionOf(type), .text = text, .buttons = buttons});
    return static_cast<TModalResult>(answer);
}

void MessageBeep()
{
    // Counted even when no application object exists, in which case nothing sounds.
    ++vcl::beepCount;
    if (qApp) QApplication::beep();
}
