/*
 * Takes one album slot through opening, speaking and closing. Presses only move the flags on, and
 * the fixed steps carry out the motion: Grow up to scaleMax, Swing while the voice plays, Shrink
 * down to nothing. Open saves the slot's scale, position and arrow states, and FinishShrink puts
 * them back, so a change to one usually needs its counterpart in the other. While the view is open
 * the other slots are moved away and the navigation buttons are grey.
 */
#include "game/album/Detail.h"

#include <string>

#include "game/album/Led.h"
#include "game/album/Pagina.h"
#include "game/album/Trovary.h"
#include "game/core/Types.h"
#include "game/creatures/Animal.h"
#include "game/creatures/Nomes.h"
#include "game/menu/ButtonColors.h"
#include "game/stage/StageNumbers.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(Detail)

namespace {
// Where the opened creature stands, and how far the other slots step aside.
constexpr engine::Vec3 kDetailPosition{0, 0.35f, 0};
constexpr float kOutOfSight = 200.0f;
constexpr float kScaleFactor = 3.5f;

void SetLayer(engine::GameObject* o, const char* layer) {
  if (auto* sr = engine::componentOf<engine::SpriteRenderer>(o)) sr->sortingLayer = layer;
}
}  // namespace

void Detail::awake() {
  buttonLeft = find("ButtonLeft");
  buttonRight = find("ButtonRight");
  buttonBack = find("ButtonBack");
  buttonHome = find("ButtonHome");
  led = find("Led");
  ledClass = engine::componentOf<Led>(led);
  nomeZibbet = find("Nomes");
  animalClass = getComponent<Animal>();
  contNumbers.Find(*this, "ContNumber");
  LimpaNumeros();
  paginaClass = engine::componentOf<Pagina>(find("Pagina1"));
  trovaryClass = engine::componentOf<Trovary>(find("Trovary"));
}

void Detail::onPress() {
  // Silhouettes (animals not found yet) and empty slots are tinted and cannot be opened.
  if (OwnColor(&gameObject()).r != 1.0f || speaking) return;
  if (!maximized) {
    Open();
  } else if (!alreadySpeaked) {
    // Presses during the growth are ignored. horaVoice keeps the time of the last voice even after
    // closing, so a quickly reopened view also waits tempoVoice plus half a second before it
    // speaks again.
    if (!maximizing && static_cast<float>(time()) - horaVoice > tempoVoice + 0.5f) Speak();
  } else {
    minimize = true;
  }
}

// The result tells whether the key was used. It is false while the view is closed, growing, not
// yet voiced, speaking or already shrinking.
bool Detail::onBack() {
  // Once its voice has played, the back key closes the view as the next press on it would.
  if (!maximized || !alreadySpeaked || speaking || minimize) return false;
  onPress();
  return true;
}

void Detail::Open() {
  auto& t = transform();
  maximized = maximizing = true;
  sizeXOriginal = t.localScale.x;
  sizeYOriginal = t.localScale.y;
  sizeZOriginal_ = t.localScale.z;
  const engine::Vec3 pos = t.position();
  posXOriginal = pos.x;
  posYOriginal = pos.y;
  // Has to be read before the arrows are greyed below; afterwards both would look disabled and
  // FinishShrink would bring neither back.
  btLeftEnabled = OwnColor(buttonLeft).r == 1.0f;
  btRightEnabled = OwnColor(buttonRight).r == 1.0f;
  // A slot at scale 0.2 grows to 0.7, which takes about 50 steps at the default zoom speed of
  // 0.01.
  scaleMax = kScaleFactor * sizeXOriginal;

  MoveOtherSlots(+1);
  if (star && star->activeSelf()) star->setActive(false);

  if (nomeZibbet)
    if (auto* nomes = nomeZibbet->getComponent<Nomes>())
      nomes->ChooseName("Zibbet" + std::to_string(numZibbet));
  AtualizaContadorCount();

  SetLayer(nomeZibbet, "PanelBlack");
  t.setPosition(kDetailPosition);
  maximize = true;

  PaintOwnColor(buttonLeft, kButtonGrey);
  PaintOwnColor(buttonRight, kButtonGrey);
  PaintOwnColor(buttonBack, kButtonGrey);
  PaintOwnColor(buttonHome, kButtonGrey);
  if (ledClass) ledClass->piscar = true;
  if (trovaryClass) trovaryClass->HideCountTotal(true);
}

void Detail::Speak() {
  shake = true;
  horaVoice = static_cast<float>(time());
  speaking = true;
  if (animalClass) animalClass->PlayVoice();
  // Set as the voice starts, not when it ends. The speaking flag blocks presses until then, so the
  // next accepted press is the one that closes the view.
  alreadySpeaked = true;
  prefs().addInt("QTDOPENITEMCOLLECTION", 1);
}

void Detail::fixedUpdate() {
  if (maximize) {
    Grow();
  } else if (!minimize) {
    // Without an Animal the voice length counts as 0, so speaking ends as soon as the clock has
    // moved on.
    if (speaking && static_cast<float>(time()) - horaVoice > (animalClass ? animalClass->timeEffect : 0.0f)) {
      speaking = shake = false;
      return;
    }
    if (shake) Swing();
  } else {
    Shrink();
  }
}

void Detail::Grow() {
  auto& s = transform().localScale;
  if (s.x < scaleMax) {
    s.x += velocidadeZoom;
    s.y += velocidadeZoom;
    s.z += velocidadeZoom;
  } else {
    maximize = maximizing = false;
  }
}

void Detail::Swing() {
  // The angle rises until it is past 3 and falls until it is below -2, so the swing leans to one
  // side and overshoots each limit by up to about one step.
  if (movendoEsquerda) {
    angle += velocidadeShake;
    if (angle > 3) movendoEsquerda = false;
  } else {
    angle -= velocidadeShake;
    if (angle < -2) movendoEsquerda = true;
  }
  transform().localEulerAngles = engine::Vec3(0, 0, angle);
}

void Detail::Shrink() {
  auto& s = transform().localScale;
  // Closing runs at twice the opening speed: from 0.7 it takes about 35 steps of 0.02. Depth is
  // flattened at once, and FinishShrink restores it from sizeZOriginal_.
  if (s.x > 0) {
    s.x -= 2 * velocidadeZoom;
    s.y -= 2 * velocidadeZoom;
    s.z = 0;
  } else {
    FinishShrink();
  }
}

void Detail::FinishShrink() {
  auto& t = transform();
  t.localScale = engine::Vec3(0, 0, 0);
  minimize = false;
  if (ledClass) ledClass->piscar = false;
  LimpaNumeros();
  if (trovaryClass) trovaryClass->HideCountTotal(false);

  PaintOwnColor(buttonBack, kButtonWhite);
  PaintOwnColor(buttonHome, kButtonWhite);
  SetLayer(nomeZibbet, "Default");
  // The star returns by the animal's kind; whether it was visible before Open is not saved.
  if (star && Golden()) star->setActive(true);

  MoveOtherSlots(-1);
  t.setPosition(posXOriginal, posYOriginal, 0);
  t.localScale = engine::Vec3(sizeXOriginal, sizeYOriginal, sizeZOriginal_);

  maximized = alreadySpeaked = false;
  // An arrow that was grey before Open stays grey, which keeps ButtonNav's page limits intact.
  if (btLeftEnabled) PaintOwnColor(buttonLeft, kButtonWhite);
  if (btRightEnabled) PaintOwnColor(buttonRight, kButtonWhite);
}

// The shift is relative, so each +1 needs exactly one -1: a slot at x 1 goes to 201 and back to 1,
// but two +1 calls in a row would leave it at 401.
void Detail::MoveOtherSlots(float direction) {
  // On a page with fewer characters the loop stops at that number; without a Trovary it tries the
  // full page.
  const int last = trovaryClass ? trovaryClass->qtdCharacters : Trovary::kSlotsPerPage;
  const engine::Vec3 step(kOutOfSight * direction, kOutOfSight * direction, kOutOfSight * direction);
  for (int n = 1; n <= Trovary::kSlotsPerPage && n <= last; ++n) {
    auto* slot = find("ZibbetGrupo" + std::to_string(n));
    // The opened slot is left out because Open and FinishShrink set its position themselves.
    if (slot && slot != &gameObject()) slot->transform.translate(step);
  }
}

bool Detail::Golden() const { return animalClass && animalClass->difficultEgg == Eggs::golden; }

void Detail::LimpaNumeros() { contNumbers.Clear(); }

void Detail::AtualizaContadorCount() {
  // The count is stored under QTD followed by the animal's name. Without an Animal the key is just
  // QTD, and a missing entry shows as 0.
  const std::string name = animalClass ? animalClass->animalChoosed : std::string();
  const int n = prefs().getInt("QTD" + name, 0);
  contNumbers.Show(n, DigitPad::blank);
}

void Detail::describe(engine::Fields& f) {
  ENGINE_FIELD(f, maximize);
  ENGINE_FIELD(f, maximized);
  ENGINE_FIELD(f, maximizing);
  ENGINE_FIELD(f, minimize);
  ENGINE_FIELD(f, shake);
  ENGINE_FIELD(f, movendoEsquerda);
  ENGINE_FIELD(f, alreadySpeaked);
  ENGINE_FIELD(f, speaking);
  ENGINE_FIELD(f, btLeftEnabled);
  ENGINE_FIELD(f, btRightEnabled);
  ENGINE_FIELD(f, velocidadeZoom);
  ENGINE_FIELD(f, velocidadeShake);
  ENGINE_FIELD(f, angle);
  ENGINE_FIELD(f, tempoVoice);
  ENGINE_FIELD(f, horaVoice);
  ENGINE_FIELD(f, scaleMax);
  ENGINE_FIELD(f, sizeXOriginal);
  ENGINE_FIELD(f, sizeYOriginal);
  ENGINE_FIELD(f, posXOriginal);
  ENGINE_FIELD(f, posYOriginal);
  ENGINE_FIELD(f, numZibbet);
  ENGINE_FIELD(f, buttonLeft);
  ENGINE_FIELD(f, buttonRight);
  ENGINE_FIELD(f, buttonBack);
  ENGINE_FIELD(f, buttonHome);
  ENGINE_FIELD(f, led);
  ENGINE_FIELD(f, ledClass);
  ENGINE_FIELD(f, nomeZibbet);
  contNumbers.describe(f, "contNumber", "contNumbers");
  ENGINE_FIELD(f, paginaClass);
  ENGINE_FIELD(f, trovaryClass);
  ENGINE_FIELD(f, animalClass);
  ENGINE_FIELD(f, star);
}

}  // namespace game
