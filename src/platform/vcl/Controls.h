#pragma once
// Modal results and the screen cursor.

// The answer of a modal window or a message box. The values are those of the Windows IDOK...IDNO
// answers, so a message box and a dialog answer alike.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrYes = 6,
    mrNo = 7,
};

enum TCursor : int {
    crDefault = 0,
    crHourGlass = -11,
};

namespace vcl
{

// The cursor of every window of the program (Screen->Cursor). One application override cursor at
// most: setting the hourglass twice and then the default once leaves no override behind.
void SetScreenCursor(TCursor cursor);
TCursor ScreenCursor();

} // namespace vcl

// Shows the hourglass for its lifetime and then puts back the cursor that was in force, however the
// scope is left.
class TWaitCursor
{
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    TCursor previous_;
};
