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
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(Detail)

namespace {
// Where the opened creature stands, and how far the other slots step aside.
constexpr engine::Vec3 kDetailPosition{0, 0.35f, 0};
constexpr float kOutOfSight = 200.0f;
constexpr float kScaleFactor = 3.5f;

StageNumbers* DigitOn(engine::GameObject* o) { return o ? o->getComponent<StageNumbers>() : nullptr; }

void SetLayer(engine::GameObject* o, const char* layer) {
  if (!o) return;
  if (auto* sr = o->getComponent<engine::SpriteRenderer>()) sr->sortingLayer = layer;
}
}  // namespace

void Detail::awake() {
  buttonLeft = find("ButtonLeft");
  buttonRight = find("ButtonRight");
  buttonBack = find("ButtonBack");
  buttonHome = find("ButtonHome");
  led = find("Led");
  ledClass = led ? led->getComponent<Led>() : nullptr;
  nomeZibbet = find("Nomes");
  animalClass = getComponent<Animal>();
  contNumber1 = find("ContNumber1");
  contNumber2 = find("ContNumber2");
  contNumber3 = find("ContNumber3");
  contNumber4 = find("ContNumber4");
  contNumbers1Class = DigitOn(contNumber1);
  contNumbers2Class = DigitOn(contNumber2);
  contNumbers3Class = DigitOn(contNumber3);
  contNumbers4Class = DigitOn(contNumber4);
  LimpaNumeros();
  if (auto* pagina = find("Pagina1")) paginaClass = pagina->getComponent<Pagina>();
  if (auto* trovary = find("Trovary")) trovaryClass = trovary->getComponent<Trovary>();
}

void Detail::onPress() {
  // Silhouettes (animals not found yet) and empty slots are tinted and cannot be opened.
  if (OwnColor(&gameObject()).r != 1.0f || speaking) return;
  if (!maximized) {
    Open();
  } else if (!alreadySpeaked) {
    if (!maximizing && static_cast<float>(time()) - horaVoice > tempoVoice + 0.5f) Speak();
  } else {
    minimize = true;
  }
}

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
  btLeftEnabled = OwnColor(buttonLeft).r == 1.0f;
  btRightEnabled = OwnColor(buttonRight).r == 1.0f;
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
  alreadySpeaked = true;
  prefs().addInt("QTDOPENITEMCOLLECTION", 1);
}

void Detail::fixedUpdate() {
  if (maximize) {
    Grow();
  } else if (!minimize) {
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
  if (star && Golden()) star->setActive(true);

  MoveOtherSlots(-1);
  t.setPosition(posXOriginal, posYOriginal, 0);
  t.localScale = engine::Vec3(sizeXOriginal, sizeYOriginal, sizeZOriginal_);

  maximized = alreadySpeaked = false;
  if (btLeftEnabled) PaintOwnColor(buttonLeft, kButtonWhite);
  if (btRightEnabled) PaintOwnColor(buttonRight, kButtonWhite);
}

void Detail::MoveOtherSlots(float direction) {
  const int last = trovaryClass ? trovaryClass->qtdCharacters : Trovary::kSlotsPerPage;
  const engine::Vec3 step(kOutOfSight * direction, kOutOfSight * direction, kOutOfSight * direction);
  for (int n = 1; n <= Trovary::kSlotsPerPage && n <= last; ++n) {
    auto* slot = find("ZibbetGrupo" + std::to_string(n));
    if (slot && slot != &gameObject()) slot->transform.translate(step);
  }
}

bool Detail::Golden() const { return animalClass && animalClass->difficultEgg == Eggs::golden; }

void Detail::LimpaNumeros() {
  for (auto* d : {contNumbers1Class, contNumbers2Class, contNumbers3Class, contNumbers4Class})
    if (d) d->numeroEscolhido = -1;
}

void Detail::AtualizaContadorCount() {
  const std::string name = animalClass ? animalClass->animalChoosed : std::string();
  const int n = prefs().getInt("QTD" + name, 0);
  LimpaNumeros();
  if (contNumbers1Class) contNumbers1Class->numeroEscolhido = DigitOf(n, 1);
  if (n > 9 && contNumbers2Class) contNumbers2Class->numeroEscolhido = DigitOf(n, 2);
  if (n >= 100 && contNumbers3Class) contNumbers3Class->numeroEscolhido = DigitOf(n, 3);
  if (n >= 1000 && contNumbers4Class) contNumbers4Class->numeroEscolhido = DigitOf(n, 4);
}

void Detail::describe(engine::Fields& f) {
  f.field("maximize", maximize);
  f.field("maximized", maximized);
  f.field("maximizing", maximizing);
  f.field("minimize", minimize);
  f.field("shake", shake);
  f.field("movendoEsquerda", movendoEsquerda);
  f.field("alreadySpeaked", alreadySpeaked);
  f.field("speaking", speaking);
  f.field("btLeftEnabled", btLeftEnabled);
  f.field("btRightEnabled", btRightEnabled);
  f.field("velocidadeZoom", velocidadeZoom);
  f.field("velocidadeShake", velocidadeShake);
  f.field("angle", angle);
  f.field("tempoVoice", tempoVoice);
  f.field("horaVoice", horaVoice);
  f.field("scaleMax", scaleMax);
  f.field("sizeXOriginal", sizeXOriginal);
  f.field("sizeYOriginal", sizeYOriginal);
  f.field("posXOriginal", posXOriginal);
  f.field("posYOriginal", posYOriginal);
  f.field("numZibbet", numZibbet);
  f.field("buttonLeft", buttonLeft);
  f.field("buttonRight", buttonRight);
  f.field("buttonBack", buttonBack);
  f.field("buttonHome", buttonHome);
  f.field("led", led);
  f.field("ledClass", ledClass);
  f.field("nomeZibbet", nomeZibbet);
  f.field("contNumber1", contNumber1);
  f.field("contNumber2", contNumber2);
  f.field("contNumber3", contNumber3);
  f.field("contNumber4", contNumber4);
  f.field("contNumbers1Class", contNumbers1Class);
  f.field("contNumbers2Class", contNumbers2Class);
  f.field("contNumbers3Class", contNumbers3Class);
  f.field("contNumbers4Class", contNumbers4Class);
  f.field("paginaClass", paginaClass);
  f.field("trovaryClass", trovaryClass);
  f.field("animalClass", animalClass);
  f.field("star", star);
}

}  // namespace game
