/*
 * Turns the album's pages: an arrow changes numPagina on the shared Pagina by one, then has
 * Trovary select that page. The arrows' tint doubles as the range check, because an arrow whose
 * red is not exactly 1 ignores presses.
 */
#include "game/album/ButtonNav.h"

#include "game/album/Pagina.h"
#include "game/album/Trovary.h"
#include "game/menu/ButtonColors.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonNav)

void ButtonNav::awake() {
  paginaClass = engine::componentOf<Pagina>(find("Pagina1"));
  buttonLeft = find("ButtonLeft");
  buttonRight = find("ButtonRight");
  trovaryClass = engine::componentOf<Trovary>(find("Trovary"));
  som = getComponent<engine::AudioSource>();
}

void ButtonNav::onPress() {
  if (OwnColor(&gameObject()).r != 1.0f || !paginaClass || !trovaryClass) return;
  if (gameObject().name == "ButtonRight") {
    paginaClass->numPagina += 1;
    // Greying this arrow at maxPagina is what stops numPagina from going past it; the left arrow
    // does the same at 0. Each successful step whitens the opposite arrow, since there is now a
    // page to go back to.
    if (paginaClass->numPagina == trovaryClass->maxPagina) PaintOwnColor(&gameObject(), kButtonGrey);
    PaintOwnColor(buttonLeft, kButtonWhite);
  } else if (gameObject().name == "ButtonLeft") {
    paginaClass->numPagina -= 1;
    if (paginaClass->numPagina <= 0) PaintOwnColor(&gameObject(), kButtonGrey);
    PaintOwnColor(buttonRight, kButtonWhite);
  }
  trovaryClass->SelecionaPagina();
  if (som) som->play();
}

void ButtonNav::describe(engine::Fields& f) {
  ENGINE_FIELD(f, paginaClass);
  ENGINE_FIELD(f, buttonLeft);
  ENGINE_FIELD(f, buttonRight);
  ENGINE_FIELD(f, trovaryClass);
  ENGINE_FIELD(f, som);
}

}  // namespace game
