/*
 * Gathers the sample game's pictures into one list, encodes them and writes them to disk.
 * drawAllArt runs the draw functions declared in Art.h and tags each canvas with its asset folder,
 * file name and format; writeArt walks that list, has encodeArt turn each entry into file bytes
 * and stores them under the game folder. toIndexed is the bridge between drawing and encoding,
 * since both encoders take an IndexedImage. Nothing is kept between calls, and the order of the
 * add calls is also the order of the returned paths.
 */
#include "tools/sample/Art.h"

#include <filesystem>

#include "tools/kit/ImageFiles.h"

namespace tools {

namespace {

IndexedImage toIndexed(const Canvas& c)
{
    IndexedImage img;
    img.width = c.width();
    img.height = c.height();
    img.pixels = c.pixels();
    // Three bytes per palette entry in r, g, b order, so entry i starts at byte 3 * i and 256
    // entries fill the 768 reserved.
    img.palette.reserve(768);
    for (const Rgb& e : c.palette) {
        img.palette.push_back(e.r);
        img.palette.push_back(e.g);
        img.palette.push_back(e.b);
    }
    return img;
}

}  // namespace

std::vector<ArtImage> drawAllArt()
{
    std::vector<ArtImage> all;
    auto add = [&](std::string folder, std::string_view name, ArtFormat format, Canvas image) {
        all.push_back(ArtImage{std::move(folder), std::string(name), format, std::move(image)});
    };
    add("ChipSet", kChipSetWorld, ArtFormat::Xyz, drawTileset());
    add("CharSet", kCharSetHeroes, ArtFormat::Png, drawHeroSheet());
    add("CharSet", kCharSetTown, ArtFormat::Png, drawTownSheet());
    add("CharSet", kCharSetObjects, ArtFormat::Png, drawObjectSheet());
    add("CharSet", kCharSetVehicles, ArtFormat::Png, drawVehicleSheet());
    add("FaceSet", kFaceSetHeroes, ArtFormat::Png, drawHeroFaces());
    add("FaceSet", kFaceSetTown, ArtFormat::Png, drawTownFaces());
    add("System", kSystemGraphic, ArtFormat::Xyz, drawSystemGraphic());
    add("System2", kSystem2Graphic, ArtFormat::Xyz, drawSystem2Graphic());
    add("Title", kTitleScreen, ArtFormat::Png, drawTitleScreen());
    add("GameOver", kGameOverScreen, ArtFormat::Png, drawGameOverScreen());
    // One index picks both the name and the drawing, so the name tables must stay in step with the
    // numbering inside the draw functions.
    for (int i = 0; i < kMonsterCount; ++i) add("Monster", kMonsterNames[i], ArtFormat::Png, drawMonster(i));
    for (int i = 0; i < kBackdropCount; ++i) add("Backdrop", kBackdropNames[i], ArtFormat::Png, drawBackdrop(i));
    for (int i = 0; i < kBattleAnimationCount; ++i)
        add("Battle", kBattleAnimationNames[i], ArtFormat::Png, drawBattleAnimation(i));
    add("Battle2", kLargeAnimationName, ArtFormat::Png, drawLargeBattleAnimation());
    for (int i = 0; i < 4; ++i) add("BattleCharSet", kBattlerNames[i], ArtFormat::Png, drawBattler(i));
    add("BattleWeapon", kBattleWeapons, ArtFormat::Png, drawWeaponSheet());
    for (int i = 0; i < 2; ++i) add("Picture", kPictureNames[i], ArtFormat::Png, drawPicture(i));
    add("Panorama", kPanoramaSky, ArtFormat::Png, drawPanorama());
    add("Frame", kFrameGraphic, ArtFormat::Png, drawFrameGraphic());
    return all;
}

std::vector<uint8_t> encodeArt(const ArtImage& a)
{
    IndexedImage img = toIndexed(a.image);
    return a.format == ArtFormat::Xyz ? encodeXyz(img) : encodePng8(img);
}

std::vector<std::string> writeArt(const std::string& gameFolder)
{
    std::vector<std::string> written;
    for (const ArtImage& a : drawAllArt()) {
        std::filesystem::path dir = std::filesystem::path(gameFolder) / a.folder;
        // Several assets share a folder; create_directories accepts one that already exists.
        std::filesystem::create_directories(dir);
        std::string path = (dir / a.fileName()).string();
        writeImageFile(path, encodeArt(a));
        written.push_back(path);
    }
    return written;
}

}  // namespace tools
