#ifndef ROOTLITE_Buttons
#define ROOTLITE_Buttons

// The kinds of input a canvas hands to TCanvas::HandleInput, numbered as ROOT numbers them.
enum EEventType {
    kNoEvent = 0,
    kButton1Down = 1,
    kButton2Down = 2,
    kButton3Down = 3,
    kKeyDown = 4,
    kKeyPress = 24,
};

#endif
