# The browser build (emscripten): the libraries come from the prefix scripts/web-deps builds from
# Debian's sources, under the names the desktop build finds them by. No companion service, no
# tests, no asset generator: the pictures and sounds are the host build's (VANTRY_WEB_ASSETS).
set(VANTRY_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "Libraries built by scripts/web-deps")
set(VANTRY_WEB_ASSETS "${CMAKE_SOURCE_DIR}/build/release/assets" CACHE PATH "Generated pictures and sounds to package")
if(NOT EXISTS "${VANTRY_WEB_DEPS}/.complete")
  message(FATAL_ERROR "No browser libraries in ${VANTRY_WEB_DEPS}: run scripts/web-deps first")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${VANTRY_WEB_DEPS}")
list(APPEND CMAKE_PREFIX_PATH "${VANTRY_WEB_DEPS}")

# Emscripten's own SDL2 package stands for its ports, which would download: ours is asked for by path.
find_package(SDL2 REQUIRED CONFIG PATHS "${VANTRY_WEB_DEPS}/lib/cmake/SDL2" NO_DEFAULT_PATH)
find_package(Freetype REQUIRED CONFIG NAMES freetype)
if(NOT TARGET Freetype::Freetype)
  add_library(Freetype::Freetype ALIAS freetype)
endif()
# SDL2_image reads PNG with its own stb decoder, yet its package file asks for libpng all the same.
add_library(PNG::PNG INTERFACE IMPORTED)
find_package(SDL2_image REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(box2d REQUIRED CONFIG)
find_package(SQLite3 REQUIRED)
find_package(Threads REQUIRED)
foreach(lib SDL2_image SDL2_ttf)
  if(NOT TARGET ${lib}::${lib})
    add_library(${lib}::${lib} INTERFACE IMPORTED)
    set_target_properties(${lib}::${lib} PROPERTIES INTERFACE_LINK_LIBRARIES ${lib}::${lib}-static)
  endif()
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${VANTRY_WEB_DEPS}/include")
# No HTTP server in a page: the one include of its headers' folder points at the prefix.
set(HTTPLIB_INCLUDE_DIR "${VANTRY_WEB_DEPS}/include")
# The linker's JavaScript passes need Debian's acorn module, which a Node.js from elsewhere
# does not look for.
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND}" -E env "NODE_PATH=/usr/share/nodejs")
# The game's components register themselves from static initialisers: their archive goes in whole.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
include_directories(SYSTEM "${CMAKE_SOURCE_DIR}/platform/web/compat")
# Exceptions are caught as on the desktop (a bad scene, a store that will not open).
# Coroutines hand over to one another by tail calls, which every current browser runs.
add_compile_options(-fexceptions -mtail-call)
add_link_options(-fexceptions -mtail-call)

# The page's backends and the program's link: called once every target is defined.
function(vantry_web_targets)
  # Clang, unlike GCC, warns of typeid on a dereferenced pointer (the engine names a component by
  # it), and of coroutines that its C++ library has only under std::experimental.
  foreach(tgt vantry_services vantry_engine vantry_backends vantry_game vantry_app vantry_sdl vantry)
    target_compile_options(${tgt} PRIVATE -Wno-potentially-evaluated-expression -Wno-deprecated-experimental-coroutine)
  endforeach()
  file(GLOB WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/*.cpp)
  add_library(vantry_web STATIC ${WEB_SOURCES})
  vantry_target_defaults(vantry_web)
  vantry_include_root(vantry_web platform/web)
  target_link_libraries(vantry_web PUBLIC vantry_services vantry_backends PRIVATE nlohmann_json::nlohmann_json)
  target_link_libraries(vantry_app PUBLIC vantry_web)
  # The browser has no libcurl to load and no opener to start.
  get_target_property(backend_sources vantry_backends SOURCES)
  list(FILTER backend_sources EXCLUDE REGEX ".*/(CurlHttpClient|DesktopDevice)\\.cpp$")
  set_property(TARGET vantry_backends PROPERTY SOURCES ${backend_sources})

  set(page "${CMAKE_BINARY_DIR}/page")
  set_target_properties(vantry PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${page}")
  target_link_options(vantry PRIVATE
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=1048576
    -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1 -lidbfs.js -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=2
    "-sEXPORTED_FUNCTIONS=_main,_malloc,_free"
    # SDL's audio calls dynCall from JavaScript the linker does not see (and autoResumeAudioContext,
    # which the page gives it: web/game.js).
    "-sEXPORTED_RUNTIME_METHODS=FS,IDBFS,addRunDependency,removeRunDependency,UTF8ToString,allocateUTF8"
    -sDYNCALLS=1
    $<$<CONFIG:Release>:-O2>)
  add_custom_target(vantry_page ALL
    COMMAND "${CMAKE_SOURCE_DIR}/scripts/web-page" "${page}" "${VANTRY_SOURCE_ASSETS}" "${VANTRY_WEB_ASSETS}"
    DEPENDS vantry "${CMAKE_SOURCE_DIR}/web/index.html" "${CMAKE_SOURCE_DIR}/web/game.js" "${CMAKE_SOURCE_DIR}/web/style.css"
    COMMENT "Laying out the page in ${page}"
    VERBATIM)
endfunction()
