# The browser build (emcmake): Debian's emscripten, the libraries scripts/web-deps built, the game and
# its web platform; no tools, server, tests or benchmarks (the tools run from the desktop tree).
option(SKYHOP_WEB_THREADS "The threaded page (wasm threads), for cross-origin isolated pages" OFF)
if(SKYHOP_WEB_THREADS)
  set(web_deps_default ${PROJECT_SOURCE_DIR}/build/web-deps-mt/prefix)
else()
  set(web_deps_default ${PROJECT_SOURCE_DIR}/build/web-deps/prefix)
endif()
set(SKYHOP_WEB_DEPS ${web_deps_default} CACHE PATH "Libraries built by scripts/web-deps")
# Where the page goes: the threaded program sits in mt/ beside the other, which picks it when it can.
set(SKYHOP_WEB_PLAY ${CMAKE_BINARY_DIR}/play CACHE PATH "The page's folder")
set(SKYHOP_WEB_ASSETS ${PROJECT_SOURCE_DIR}/build/release/assets CACHE PATH
    "The desktop build's resource root, whose generated files the page loads")
if(NOT EXISTS ${SKYHOP_GENERATED_DIR}/voxel/DefaultBlocks.h)
  message(FATAL_ERROR "${SKYHOP_GENERATED_DIR}/voxel/DefaultBlocks.h is missing: build the desktop release tree "
                      "first (make release), whose assetgen writes it")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${SKYHOP_WEB_DEPS})
list(APPEND CMAKE_PREFIX_PATH ${SKYHOP_WEB_DEPS})
set(ENV{PKG_CONFIG_LIBDIR} ${SKYHOP_WEB_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(SQLite3_INCLUDE_DIR ${SKYHOP_WEB_DEPS}/include CACHE PATH "")
set(SQLite3_LIBRARY ${SKYHOP_WEB_DEPS}/lib/libsqlite3.a CACHE FILEPATH "")
set(SKYHOP_TESTS OFF CACHE BOOL "" FORCE)
set(SKYHOP_BENCH OFF CACHE BOOL "" FORCE)

# Files that talk to SDL, libcurl or a process; the web platform has its own in web/ folders.
set(SKYHOP_DESKTOP_ONLY
    engine/platform/GameLoop.cpp engine/platform/SceneScreenshot.cpp
    engine/audio/AudioSystem.cpp engine/audio/AudioClip.cpp engine/net/WebRequest.cpp)

# clang 14 lowers a coroutine's hand-over to the next one (an await_suspend returning a handle) to a tail
# call, which wasm has only with its tail-call feature (in every current browser).
target_compile_options(skyhop_options INTERFACE -fexceptions -mtail-call -Wno-deprecated-experimental-coroutine)
target_include_directories(skyhop_options SYSTEM BEFORE INTERFACE ${PROJECT_SOURCE_DIR}/cmake/web-compat)
target_link_options(skyhop_options INTERFACE -fexceptions -mtail-call)
if(SKYHOP_WEB_THREADS)
  # The shared pool's workers and a few spare are started with the page: a thread asked for later would
  # only start once the main thread yields, and it may be waiting for that very thread.
  target_compile_options(skyhop_options INTERFACE -pthread)
  target_link_options(skyhop_options INTERFACE -pthread -sPTHREAD_POOL_SIZE=6)
endif()
set(OPENSSL_ROOT_DIR ${SKYHOP_WEB_DEPS})
set(OPENSSL_USE_STATIC_LIBS TRUE)

# skyhop_web_page(TARGET): links TARGET as the page's program (skyhop.js, .wasm, and .data with the
# resources), beside index.html from app/web, all in the build's play/ folder. The page is our own file
# rather than an emscripten shell: Debian's emcc cannot run the HTML minifier it wants for one.
function(skyhop_web_page target)
  set(web ${PROJECT_SOURCE_DIR}/app/web)
  set(play ${SKYHOP_WEB_PLAY})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME skyhop SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${play})
  target_link_options(${target} PRIVATE
    --pre-js ${web}/pre.js -lidbfs.js
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sFORCE_FILESYSTEM=1
    -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString -sENVIRONMENT=web,worker
    "SHELL:--preload-file ${SKYHOP_WEB_ASSETS}@/assets"
    # The level pictures are most of the resources' weight and no part of the first screen: they stay
    # on the server as files of their own (below), each fetched when a screen first shows it.
    "SHELL:--exclude-file */Levels/Logos/*"
    # The UI font the desktop reads from the system (fonts-dejavu-core) ships with the page.
    "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf@/assets/Fonts/DejaVuSans.ttf")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web}/pre.js)
  if(NOT SKYHOP_WEB_THREADS)
    # The page and the level pictures, once: the threaded program in mt/ shares them. The pictures are
    # PNGs, already compressed, so they have no gzip twins.
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${web}/index.html ${play}/index.html
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${SKYHOP_WEB_ASSETS}/Levels/Logos ${play}/assets/Levels/Logos)
  endif()
  # Gzip twins beside the binary files, which the content server sends to browsers that take gzip (it
  # compresses the text ones itself).
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND gzip -6 -k -f ${play}/skyhop.wasm ${play}/skyhop.data)
endfunction()
