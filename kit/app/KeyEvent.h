// A key pressed in the window: the character it produces (Shift and Caps Lock applied) and
// its key code (ASCII for the keys the demo knows).
#pragma once

namespace kit::app {

class KeyEvent {
public:
    enum { KEY_ESCAPE = 27, KEY_SPACE = 32 };

    KeyEvent(char character, int code) : mChar(character), mCode(code) {}

    char getChar() const { return mChar; }
    int getCode() const { return mCode; }

private:
    char mChar;
    int mCode;
};

} // namespace kit::app
