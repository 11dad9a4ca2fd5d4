#include "app/GameDataUnit.h"

#include <charconv>
#include <cstdio>
#include <type_traits>

#include "database/QD_Database.h"
#include "database/QD_Map.h"
#include "database/QD_MapTree.h"
#include "database/QD_Resource.h"
#include "graphics/GR_ChipSet.h"
#include "media/Sonovar.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Ini.h"
#include "platform/Keys.h"
#include "platform/MessageBox.h"
#include "platform/Random.h"
#include "platform/Resources.h"
#include "scenes/GameWindows.h"
#include "scenes/QS_Battle.h"
#include "scenes/QS_Debug.h"
#include "scenes/QS_Field.h"
#include "scenes/QS_GameOver.h"
#include "scenes/QS_Menu.h"
#include "scenes/QS_Name.h"
#include "scenes/QS_SaveFile.h"
#include "scenes/QS_Shop.h"
#include "interpreter/QGD_SaveData.h"
#include "scenes/QS_Title.h"
#include "state/QGD_System.h"

TFormQelGameMain* FormQelGameMain = nullptr;

std::vector<std::string> CommandLineArguments;

namespace {

constexpr const char* kMonsterGroupMissing = "Event script referenced a monster group that does not exist.";

// Scene ids.
constexpr int kSceneBattle = 2;
constexpr int kSceneTitle = 6;

uint8_t& CurrentSceneId() { return QelgSystem->SceneId; }

// A whole decimal number with an optional sign, nothing else.
bool parseDecimal(const std::string& s, int& out)
{
    if (s.empty()) return false;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (*first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && end == last && first != last;
}

}  // namespace

// ------------------------------------------------------------ command line

std::string ParamStr(int index)
{
    if (index < 1 || index > static_cast<int>(CommandLineArguments.size())) return "";
    return CommandLineArguments[index - 1];
}

void ParseCommandLine()
{
    BattleTestMode = ParamStr(1) == "BattleTest";
    TestPlayMode = BattleTestMode || ParamStr(1) == TestPlayKeyword;
    ShowStartLogo = !TestPlayMode;
    ShowTitleScreen = ParamStr(2) != "HideTitle";
}

std::string ReadGameTitle()
{
    std::string ini = platform::resolvePath(AddTrailingBackslash(GameFolder) + "Velmor.ini");
    if (ini.empty()) return "Untitled";
    return platform::IniFile(ini).readString("Velmor", "GameTitle", "Untitled");
}

bool CheckRuntimePackage()
{
    if (IsFullPackage()) return true;
    if (!GetRuntimePackagePath().empty()) return true;
    platform::showMessageBox("The Halvane Runtime Package is not present or not registered.", "Halvane");
    return false;
}

// ------------------------------------------------------ the later layers

void CreateAudio()
{
    // Without a device or a soundfont the players say so once on standard
    // error and the game runs silent.
    SonovarCreate();
    SonovarOpenMidi();
    SonovarOpenWave();
}

void StopAudio()
{
    SonovarStopMusic();
    SonovarStopSounds();
}

void FreeAudio()
{
    SonovarFree();  // nothing when already freed
}

namespace {

// One entry of the scene table: makes the scene and stores it in its global,
// or clears the global once the scene is freed.
struct SceneEntry {
    TQelScene* (*create)() = nullptr;
    void (*forget)() = nullptr;
};

template <auto& Global>
SceneEntry sceneEntry()
{
    using Scene = std::remove_pointer_t<std::remove_reference_t<decltype(Global)>>;
    return {[]() -> TQelScene* { return Global = new Scene(); }, [] { Global = nullptr; }};
}

// The nine scenes by id: 0 field, 1 menu, 2 battle, 3 shop, 4 name entry,
// 5 save/load, 6 title, 7 game over, 8 debug.
const SceneEntry kSceneTable[SceneCount] = {
    sceneEntry<FieldScene>(),
    sceneEntry<MenuScene>(),
    sceneEntry<BattleScene>(),
    sceneEntry<ShopScene>(),
    sceneEntry<NameScene>(),
    sceneEntry<SaveFileScene>(),
    sceneEntry<TitleScene>(),
    sceneEntry<GameOverScene>(),
    sceneEntry<DebugScene>(),
};

constexpr int kSceneDebug = 8;

// The live scenes by id, filled in creation order.
TQelScene* LiveScenes[SceneCount] = {};

}  // namespace

TQelScene* SceneOfId(int sceneId)
{
    if (sceneId < 0 || sceneId >= SceneCount) return nullptr;
    return LiveScenes[sceneId];
}

void CreateGameObjects()
{
    QelMapTree = new TQelMapTreeList();
    QelMap = new TQelMap();
    InstallMapGraphics(*QelMap);  // the tileset and character-sheet caches of the map
    QelMapTree->Load();
    QelDatabaseRoot = new TQelDatabaseRoot();
    QelDatabaseRoot->Load();
    // The save data creates every run-time state object and resets them to
    // new-game values.
    QelgSaveData = new TQelgSaveData();
    QelgSaveData->ResetAll();
    MessagePoolInstance = new TQelMessagePool();
    MessageWindowInstance = new TQelMessageWindow();
    for (int id = 0; id < SceneCount; ++id)
        if (kSceneTable[id].create) LiveScenes[id] = kSceneTable[id].create();
}

void ResetGameObjects()
{
    // Every run-time state object at its new-game values.
    QelgSaveData->ResetAll();
    MessagePoolInstance->Clear();
    MessageWindowInstance->Close();
    // Every scene but the debug scene, in id order.
    for (int id = 0; id < SceneCount; ++id)
        if (id != kSceneDebug && LiveScenes[id]) LiveScenes[id]->Reset();
}

void FreeGameObjects()
{
    delete QelMap;
    QelMap = nullptr;
    delete QelMapTree;
    QelMapTree = nullptr;
    delete QelDatabaseRoot;
    QelDatabaseRoot = nullptr;
    // The save data and with it every run-time state object.
    delete QelgSaveData;
    QelgSaveData = nullptr;
    delete MessagePoolInstance;
    MessagePoolInstance = nullptr;
    delete MessageWindowInstance;
    MessageWindowInstance = nullptr;
    // The scenes in creation order.
    for (int id = 0; id < SceneCount; ++id) {
        delete LiveScenes[id];
        LiveScenes[id] = nullptr;
        if (kSceneTable[id].forget) kSceneTable[id].forget();
    }
}

void SceneUpdate(int sceneId)
{
    if (TQelScene* scene = SceneOfId(sceneId)) scene->Update();
}

void SceneDraw(int sceneId)
{
    if (TQelScene* scene = SceneOfId(sceneId)) scene->Draw();
}

bool SceneForcesDraw(int sceneId)
{
    TQelScene* scene = SceneOfId(sceneId);
    return scene && scene->ForcesDraw();
}

// ------------------------------------------------------------- the form

TFormQelGameMain::TFormQelGameMain()
{
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
}

TFormQelGameMain::~TFormQelGameMain()
{
    if (!Destroyed) FormDestroy();
    if (NimbraDrawInstance == NimbraDraw.get()) NimbraDrawInstance = nullptr;
    NimbraDraw.reset();
}

void TFormQelGameMain::FormCreate()
{
    NimbraDraw = std::make_unique<TNimbraDraw>(this);
    NimbraDrawInstance = NimbraDraw.get();
    NimbraDraw->OnMain = [this] { NimbraDrawMain(); };
    NimbraDraw->SetFrameRate(60);
    NimbraDraw->SetMaxLag(20);
    NimbraDraw->SetScreenZoom(true);
    NimbraDraw->SetUseMovie(true);
    // Movies named by game data are played only from the game's own folder
    // or the runtime package.
    NimbraDraw->MovieFolders = {GameFolder};
    if (!IsFullPackage()) {
        std::string package = GetRuntimePackagePath();
        if (!package.empty()) NimbraDraw->MovieFolders.push_back(package);
    }

    ParseCommandLine();
    NimbraDraw->SetScreenMode(ParamStr(3) == "Window" ? smWindow : smFullScreen);

    ExeIsReadOnly = !platform::isWritableFolder(GameFolder);

    int iw = 0, ih = 0;
    std::vector<uint32_t> icon = ApplicationIcon(iw, ih);
    platform::Window::setDefaultIcon(std::move(icon), iw, ih);
    NimbraDraw->Start();

    std::string folder = GameFolder;
    if (!folder.empty()) folder.pop_back();
    size_t slash = folder.find_last_of('/');
    GameFolderName = slash == std::string::npos ? folder : folder.substr(slash + 1);

    std::string title = ReadGameTitle();
    SetCaption(title);
    platform::setApplicationTitle(title);
}

void TFormQelGameMain::FormShow()
{
    // Seen at once, while the rest loads.
    NimbraDraw->Present();
    CreateAudio();
    platform::seedRandom(static_cast<uint32_t>(platform::clock().nowUs()));
    MultiInput = std::make_unique<TMultiInput>();
    MultiInputInstance = MultiInput.get();
    CreateGameObjects();
}

void TFormQelGameMain::FormCloseQuery(bool& CanClose)
{
    if (TNimbraBoard* board = NimbraDraw ? NimbraDraw->Board() : nullptr) {
        for (int i = 0; i < 2; ++i) {
            board->Clear();
            NimbraDraw->Present();
        }
    }
    FreeAudio();
    CanClose = true;
}

void TFormQelGameMain::FormDestroy()
{
    Destroyed = true;
    FreeAudio();
    if (MultiInputInstance == MultiInput.get()) MultiInputInstance = nullptr;
    MultiInput.reset();
    FreeGameObjects();
}

void TFormQelGameMain::ResetGame()
{
    StopAudio();
    if (TNimbraBoard* board = NimbraDraw->Board()) {
        board->Clear();
        board->Brightness = 0;
        NimbraDraw->Present();
    }
    ResetGameObjects();
    while (platform::keyDown(VK_F12)) NimbraDraw->WaitFrame();
    for (int i = 0; i < 20; ++i) NimbraDraw->WaitFrame();
    if (BattleTestMode) SetupBattleTest();
    else CurrentSceneId() = kSceneTitle;
}

void TFormQelGameMain::NimbraDrawMain()
{
    ResetGame();
    while (MainLoopContinues()) MainLoopPass();
    // A battle test ends with its battle.
    Close();
}

bool MainLoopContinues() { return !(BattleTestMode && CurrentSceneId() != kSceneBattle); }

void MainLoopPass()
{
    TNimbraDraw& draw = *NimbraDrawInstance;
    int passScene = CurrentSceneId();
    // A 32-bit counter that wraps.
    QelgSystem->FrameCount = static_cast<int32_t>(static_cast<uint32_t>(QelgSystem->FrameCount) + 1u);
    if (MultiInputInstance) MultiInputInstance->Update();
    SceneUpdate(CurrentSceneId());
    // A new scene runs its first update in the same frame slot.
    if (CurrentSceneId() != passScene) return;
    int scene = CurrentSceneId();
    if (draw.Lag() < draw.MaxLag() / 2 || SceneForcesDraw(scene)) {
        SceneDraw(scene);
        draw.Present();
    }
    draw.WaitFrame();
}

void SetupBattleTest()
{
    CurrentSceneId() = kSceneBattle;
    BattleScene->CanEscape = true;
    int group = 0, formation = 0, condition = 0, terrain = 0;
    if (!parseDecimal(ParamStr(4), group) || !parseDecimal(ParamStr(5), formation) ||
        !parseDecimal(ParamStr(6), condition) || !parseDecimal(ParamStr(7), terrain))
        throw Exception(kMonsterGroupMissing);
    BattleScene->MonsterGroupId = group;
    BattleScene->Formation = formation;
    BattleScene->Condition = condition;
    BattleScene->TerrainId = terrain;
    // Still to come with the database and the run-time state: the backdrop
    // (terrain's or the test backdrop), the test party with its levels and
    // equipment, 99 of every usable item, the battle music and start sound.
}

// ------------------------------------------------------------------ icon

std::vector<uint32_t> ApplicationIcon(int& width, int& height)
{
    const platform::IconImage& icon = platform::applicationIcon();
    width = icon.width;
    height = icon.height;
    std::vector<uint32_t> argb(size_t(width) * height);
    for (size_t i = 0; i < argb.size() && i * 4 + 3 < icon.rgba.size(); ++i) {
        const uint8_t* p = &icon.rgba[i * 4];
        argb[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return argb;
}

// ------------------------------------------------------------ main block

TFormQelGameMain* CreateMainForm()
{
    FormQelGameMain = new TFormQelGameMain();
    FormQelGameMain->FormCreate();
    FormQelGameMain->FormShow();
    return FormQelGameMain;
}

void DestroyMainForm()
{
    delete FormQelGameMain;
    FormQelGameMain = nullptr;
}

int ProgramMain(int argc, char** argv)
{
    CommandLineArguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    platform::setExecutablePath(argc > 0 ? argv[0] : "");
    GameFolder = GetExeFolder();
    OpenProductRegistry();
    if (!CheckRuntimePackage()) return 1;
    try {
        CreateMainForm();
    } catch (const std::exception& e) {
        if (NimbraDrawInstance) NimbraDrawInstance->ApplicationException(e);
        else platform::showMessageBox(e.what(), platform::applicationTitle());
        DestroyMainForm();
        platform::shutdownVideo();
        return 1;
    }
    int status = NimbraDrawInstance->Run();
    DestroyMainForm();
    platform::shutdownVideo();
    return status;
}
