#include "scenes/QS_Battle.h"

#include <stdexcept>

TQelBattleScene* BattleScene = nullptr;

TQelBattleScene::TQelBattleScene() = default;
TQelBattleScene::~TQelBattleScene() = default;

void TQelBattleScene::Reset()
{
    TQelScene::Reset();
    MayAct = true;
    RunEvents = false;
}

void TQelBattleScene::Update() { throw std::logic_error("The battle scene cannot run yet."); }
void TQelBattleScene::Draw() { throw std::logic_error("The battle scene cannot draw yet."); }
