/*
 * Puts the consent question over the menu, records the answer and starts the telemetry services
 * with it. ShowPanel hides the menu's buttons and shows the question, ShowPanelYesNo swaps it for
 * the matching reply and calls Answer, and ClosePanelGDPR brings the buttons back and starts the
 * menu's animations. These steps rely on the objects found by StartVariables, which ShowPanel
 * calls itself in case awake has not run. Answer is static and needs only the world, so it works
 * without a panel.
 */
#include "game/menu/GDPR.h"

#include "game/menu/Splash.h"
#include "game/telemetry/FbDatabase.h"
#include "game/telemetry/FirebaseController.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(GDPR)

namespace {

// Accepts null, since a lookup by name may find nothing.
void SetShown(engine::GameObject* o, bool shown) {
  if (o) o->setActive(shown);
}

// Changes x alone; the height and depth set in the scene are kept.
void CentreX(engine::GameObject* o) {
  if (!o) return;
  engine::Vec3 p = o->transform.position();
  o->transform.setPosition(0, p.y, p.z);
}

}  // namespace

void GDPR::describe(engine::Fields& f) {
  ENGINE_FIELD(f, textGDPR);
  ENGINE_FIELD(f, textGDPRYes);
  ENGINE_FIELD(f, textGDPRNo);
  ENGINE_FIELD(f, buttonGDPRYes);
  ENGINE_FIELD(f, buttonGDPRNo);
  ENGINE_FIELD(f, buttonGDPRClose);
  ENGINE_FIELD(f, canvasGDPR);
  ENGINE_FIELD(f, buttonPlay);
  ENGINE_FIELD(f, buttonTrovary);
  ENGINE_FIELD(f, buttonPolicy);
  ENGINE_FIELD(f, buttonFacebook);
  ENGINE_FIELD(f, buttonMail);
  ENGINE_FIELD(f, started);
  ENGINE_FIELD(f, splashClass);
}

void GDPR::awake() { StartVariables(); }

void GDPR::StartVariables() {
  // The set-up runs once. Without this test, an awake that came after ShowPanel would hide the
  // question again.
  if (started) return;
  textGDPR = find("TextGDPR");
  textGDPRYes = find("TextGDPRYes");
  textGDPRNo = find("TextGDPRNo");
  buttonGDPRYes = find("ButtonGDPRYes");
  buttonGDPRNo = find("ButtonGDPRNo");
  buttonGDPRClose = find("ButtonGDPRClose");
  canvasGDPR = find("CanvasGDPR");
  buttonPlay = find("ButtonPlay");
  buttonTrovary = find("ButtonTrovary");
  buttonPolicy = find("ButtonPolicy");
  buttonFacebook = find("ButtonFacebook");
  buttonMail = find("ButtonMail");
  CentreX(textGDPR);
  CentreX(textGDPRYes);
  CentreX(textGDPRNo);
  CentreX(&gameObject());
  SetShown(textGDPR, false);
  SetShown(textGDPRYes, false);
  SetShown(textGDPRNo, false);
  SetShown(canvasGDPR, false);
  started = true;
}

void GDPR::ShowPanel() {
  StartVariables();
  SetShown(textGDPRYes, false);
  SetShown(textGDPRNo, false);
  SetShown(canvasGDPR, true);
  SetShown(textGDPR, true);
  // The close button stays away until ShowPanelYesNo brings it, so the question has to be answered
  // first.
  SetShown(buttonGDPRClose, false);
  SetShown(buttonPlay, false);
  SetShown(buttonTrovary, false);
  SetShown(buttonFacebook, false);
  SetShown(buttonMail, false);
  // The policy button is not hidden with the others: it stays in reach while the question is open.
  if (buttonPolicy) buttonPolicy->transform.setPosition(0, -4.13f, 0);
  gameObject().setActive(true);
}

void GDPR::ShowPanelYesNo(const std::string& button) {
  SetShown(buttonGDPRYes, false);
  SetShown(buttonGDPRNo, false);
  SetShown(buttonGDPRClose, true);
  SetShown(textGDPR, false);
  if (buttonPolicy) {
    // ClosePanelGDPR only switches this button on again, so the position set here is where it
    // reappears.
    buttonPolicy->transform.setPosition(0, -4.5f, 0);
    buttonPolicy->setActive(false);
  }
  const bool yes = button == "Yes";
  SetShown(yes ? textGDPRYes : textGDPRNo, true);
  Answer(world(), yes);
}

void GDPR::Answer(engine::World& world, bool yes) {
  // Stored first, so the answer is recorded even when a service fails to start.
  world.prefs().setString("GDPR", yes ? kAnswerYes : kAnswerNo);
  try {
    if (auto* fc = FirebaseController::instance()) {
      // Before the service's own check completes: a withdrawal stops collection now.
      fc->SetAnalyticsCollectionEnabled(yes);
      fc->StartFirebase(yes);
    }
  } catch (const std::exception& e) {
    world.log().write(std::string("StartFirebase failed: ") + e.what());
  }
  // A try block of its own, so that a failure in analytics does not keep the database from
  // starting.
  try {
    if (auto* db = FbDatabase::instance()) db->StartFirebaseDatabase();
  } catch (const std::exception& e) {
    world.log().write(std::string("StartFirebaseDatabase failed: ") + e.what());
  }
}

void GDPR::ClosePanelGDPR() {
  gameObject().setActive(false);
  SetShown(canvasGDPR, false);
  SetShown(buttonPlay, true);
  SetShown(buttonTrovary, true);
  SetShown(buttonPolicy, true);
  SetShown(buttonFacebook, true);
  SetShown(buttonMail, true);
  if (splashClass) splashClass->StartAnimations();
}

}  // namespace game
