# The maker's addresses, in one place: the game's link buttons and the metainfo take them from here
# (`-DVANTRY_LINK_STORE=https://...`). One left empty is not offered: its button opens nothing and
# the metainfo leaves it out, so no player is sent to a page that does not exist.
set(VANTRY_HOMEPAGE "" CACHE STRING
    "Home page, in the metainfo; its screenshots are expected under <home page>/screenshots/")
set(VANTRY_LINK_SOCIAL "" CACHE STRING "The maker's social-network page (the menu's social button)")
set(VANTRY_LINK_STORE "" CACHE STRING
    "The game's store page: the rating button, and the update page until the web service names one")
set(VANTRY_LINK_PRIVACY "" CACHE STRING
    "Privacy policy page; empty: the policy installed with the game (Docs/privacy-policy.html)")
set(VANTRY_CONTACT_MAIL "" CACHE STRING "Contact mail address (the menu's mail button)")

function(vantry_link_definitions target)
  target_compile_definitions(${target} PRIVATE
    VANTRY_LINK_SOCIAL="${VANTRY_LINK_SOCIAL}"
    VANTRY_LINK_STORE="${VANTRY_LINK_STORE}"
    VANTRY_LINK_PRIVACY="${VANTRY_LINK_PRIVACY}"
    VANTRY_CONTACT_MAIL="${VANTRY_CONTACT_MAIL}")
endfunction()
