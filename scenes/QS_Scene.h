#pragma once
// The base of every scene: the shape each scene has (Reset, Draw, the lazy
// Opened flag) and the screen effects that run frame loops of their own
// inside one pass of the main loop: one drawn frame, fades of the screen
// brightness, the white double flash before a battle, and the screen
// transitions of types 0 to 20 that show and erase the screen.
//
// Everything is drawn onto the display's screen board. A frame of these
// loops is drawn and presented only while the display lags by less than
// MaxLag div 2 frames, and always ends with the frame wait. Fades, the flash
// and the transitions end by dropping the presses made meanwhile, so that a
// press made during an effect is not seen by the scene afterwards.
#include <cstdint>

#include "media/NimbraSheet.h"

class TQelScene {
public:
    // Creates and sizes both boards (320x240, black).
    TQelScene();
    virtual ~TQelScene();
    TQelScene(const TQelScene&) = delete;
    TQelScene& operator=(const TQelScene&) = delete;

    // Clears both boards to black. Scenes call it first, then clear Opened,
    // close their windows at once and free their pictures.
    virtual void Reset();
    // Once per frame from the main loop while the scene id is this scene's.
    virtual void Update() = 0;
    // Draws the scene's whole picture onto the screen board.
    virtual void Draw() = 0;
    // The main loop draws a scene that asks for it even while lagging.
    virtual bool ForcesDraw() const { return false; }

    // Set by the scene's Open; its update opens the scene while it is false.
    bool Opened = false;

    // During a transition: the picture before it and the picture after it
    // (black for an erase).
    TNimbraBoard OldBoard;
    TNimbraBoard NewBoard;

    // One frame of the scene's own loop: Draw and Present unless lagging,
    // then the frame wait.
    void DrawFrame();
    // The screen brightness moves by step per frame up to 100 / down to 0.
    void FadeIn(double step);
    void FadeOut(double step);
    // 41 frames blending OldBoard into NewBoard.
    void CrossFade();
    // Full-screen copies of a board in blocks of `size` pixels, or with its
    // rows shifted along a sine of amplitude 2 * step.
    void DrawMosaic(const TNimbraBoard& board, int size);
    void DrawWave(const TNimbraBoard& board, int step);
    // From OldBoard to NewBoard with the transition of that type.
    void Transition(bool show, uint8_t type);
    // Makes the scene's picture appear with the transition.
    void ShowScreen(uint8_t type);
    // Makes the screen black with the transition; the brightness stays 0.
    void EraseScreen(uint8_t type);
    // The white double flash: 20 frames.
    void FlashTwice();

protected:
    // True when this frame is to be drawn and presented.
    static bool MayDraw();
    static TNimbraBoard& Screen();
    static void Present();
    static void WaitFrame();
    static void FlushInput();

private:
    // Brightness by delta per frame until it reaches limit (100 or 0).
    void Fade(double delta, int limit);
    void ZoomStep(bool show, int i);
    void SplitStep(bool show, int type, int i);
};

// Copies every pixel of a board of the same size.
void CopyBoardPixels(TNimbraBoard& target, const TNimbraBoard& source);
