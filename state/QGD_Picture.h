#pragma once
// The fifty numbered pictures that event scripts show over the map: an image
// of the "Picture" folder placed by its centre, with zoom, a transparency
// for its top and its bottom half, a colour tone, an optional rotation or
// waver, and a glide toward new values over a number of frames. A map-fixed
// picture moves with the map's scrolling (the live map calls the Scroll*
// operations of TQelgPicture with its scroll steps).
//
// Saved as one list (entry 103 of a save file); the sheets are not saved but
// rebuilt from the name.
#include <cstdint>
#include <string>

#include "database/Catalog.h"
#include "media/NimbraSheet.h"

class TQelgPictureItem : public TCatalogItem {
public:
    enum : int { peNone = 0, peRotation = 1, peWaver = 2 };

    explicit TQelgPictureItem(int id);

    // ------------------------------------------------------------ saved
    // Name (chunk 1, from TCatalogItem): the file in "Picture"; empty = none.
    double StartX = 0, StartY = 0;
    double X = 0, Y = 0;  // the picture's centre on the screen
    bool MapFixed = false;
    double Zoom = 100;
    double TopTransparency = 0;     // percent; the whole picture without a transparent colour
    double BottomTransparency = 0;  // percent
    bool TransparentColor = false;  // index 0 transparent, halves drawn separately
    double Red = 100, Green = 100, Blue = 100, Saturation = 100;
    int32_t Effect = 0;  // peNone, peRotation, peWaver
    double Power = 0;    // 256ths of a turn per frame, or the waver strength
    double TargetX = 0, TargetY = 0;
    int32_t TargetZoom = 100;
    int32_t TargetTopTransparency = 0, TargetBottomTransparency = 0;
    int32_t TargetRed = 100, TargetGreen = 100, TargetBlue = 100, TargetSaturation = 100;
    int32_t TargetPower = 0;
    int32_t FramesLeft = 0;
    double Angle = 0;        // 256ths of a turn
    int32_t WaverPhase = 0;  // 256ths of a turn

    // -------------------------------------------------------- not saved
    TNimbraSheet TopSheet;     // rows of the bottom half cleared when TransparentColor
    TNimbraSheet BottomSheet;  // rows of the top half cleared when TransparentColor

    // Every field to its default, the name emptied; the sheets keep their
    // pixels until the next load or erase.
    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
    // The chunks, then the sheets reloaded from the name (a missing file
    // raises the file-open error for it).
    void LoadFromStream(TReadStream& s) override;
    // The chunks only, the sheets untouched.
    void ReadRecord(TReadStream& s);

    void Show(const std::string& name, double x, double y, bool mapFixed, double zoom, double topTransparency,
              double bottomTransparency, bool transparentColor, double red, double green, double blue,
              double saturation, int effect, double power);
    void Move(double x, double y, int zoom, int topTransparency, int bottomTransparency, int red, int green,
              int blue, int saturation, int effect, int power, int frames);
    void Erase();
    // Loads the image named into both sheets (an empty name empties them).
    void LoadSheet();
    void Update();
    // Onto `board` with the screen's flash and shake (QelgScreen, when there is one).
    void Draw(TNimbraBoard& board);
    // Current, start and target positions moved by n/16 pixels when map-fixed.
    void ScrollBy(double dx, double dy);

    bool IsShown() const { return BottomSheet.Width > 0; }

private:
    void DrawSheet(TNimbraBoard& board, TNimbraSheet& sheet, double transparency);
};

class TQelgPicture : public TCatalogOf<TQelgPictureItem> {
public:
    static constexpr int PictureCount = 50;

    TQelgPicture();
    // Pictures 1..50 created where missing and reset.
    void Reset();
    // Pictures 1..50 again, then the saved list read into them. Records of
    // other ids are read and dropped. On an error every picture is left
    // reset and erased, and the error passed on.
    void LoadFromStream(TReadStream& s) override;
    // Picture 1..50; nullptr for any other number.
    TQelgPictureItem* PictureById(int id) const;

    void UpdateAll();
    void DrawAll(TNimbraBoard& board);
    void EraseAll();

    // The map scrolled by n sixteenths of a pixel.
    void ScrollUp(int n);
    void ScrollDown(int n);
    void ScrollLeft(int n);
    void ScrollRight(int n);

private:
    void CreateMissing();
};

// The one picture list. Its owner is the save data; until that exists the
// main form creates and frees it with these.
extern TQelgPicture* QelgPicture;
void CreatePictureRecord();
void FreePictureRecord();
