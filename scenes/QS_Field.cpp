#include "scenes/QS_Field.h"

#include <stdexcept>

TQelFieldScene* FieldScene = nullptr;

namespace {

[[noreturn]] void notBuilt(const char* what)
{
    throw std::logic_error(std::string("The field scene cannot ") + what + " yet.");
}

}  // namespace

TQelFieldScene::TQelFieldScene() = default;
TQelFieldScene::~TQelFieldScene() = default;

void TQelFieldScene::Reset()
{
    TQelScene::Reset();
    TeleportPending = false;
    TeleportMapId = TeleportX = TeleportY = TeleportDirection = 0;
}

void TQelFieldScene::Update() { notBuilt("run"); }
void TQelFieldScene::Draw() { notBuilt("draw"); }
void TQelFieldScene::SettleEvents() { notBuilt("settle events"); }
void TQelFieldScene::StartBattle() { notBuilt("start a battle"); }
void TQelFieldScene::RestAtInn() { notBuilt("rest at the inn"); }
void TQelFieldScene::CheckPartyDefeated() { notBuilt("check for a defeated party"); }

void TQelFieldScene::QueueTeleport(int mapId, int x, int y, int direction)
{
    TeleportPending = true;
    TeleportMapId = mapId;
    TeleportX = x;
    TeleportY = y;
    TeleportDirection = direction;
}

void TQelFieldScene::PerformTeleport() { notBuilt("teleport"); }
