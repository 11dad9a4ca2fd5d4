// The commands that open the shop and the name-entry scene: they fill the
// scene's set-up fields, close the message window at once and switch the
// scene; the main pass stops when the scene id changes and the script goes
// on at the next line (normally the shop's cases) when the field runs again.
#include "interpreter/QGD_Scripter.h"

#include "scenes/GameWindows.h"
#include "scenes/QS_Name.h"
#include "scenes/QS_Shop.h"
#include "state/QGD_System.h"

namespace {

constexpr int kSceneShop = 3;
constexpr int kSceneName = 4;
// Parameters of the shop line before its goods.
constexpr int kShopGoodsStart = 4;

void CloseMessageWindowAtOnce()
{
    if (MessageWindowInstance) MessageWindowInstance->Close();
}

void SwitchScene(int sceneId)
{
    if (QelgSystem) QelgSystem->SceneId = static_cast<uint8_t>(sceneId);
}

}  // namespace

void TQelgBaseScripter::OpenShop(TQelgScriptData& f, const TQelEventScriptLine& l)
{
    // The shop shows the message face.
    if (QelgSystem) QelgSystem->MessageFromEvent = true;
    if (ShopScene) {
        ShopScene->ShopKind = l.Param(0);
        ShopScene->MessageStyle = l.Param(1);
        ShopScene->ResultTarget = f.BranchTarget(l.Indent);
        ShopScene->Goods.clear();
        for (int i = kShopGoodsStart; i < l.ParamCount(); ++i)
            ShopScene->Goods.push_back(l.Param(i));
    }
    CloseMessageWindowAtOnce();
    SwitchScene(kSceneShop);
}

void TQelgBaseScripter::EnterName(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (NameScene) {
        NameScene->HeroId = l.Param(0);
        NameScene->Page = l.Param(1);
        NameScene->ShowCurrentName = l.Param(2);
    }
    CloseMessageWindowAtOnce();
    SwitchScene(kSceneName);
}
