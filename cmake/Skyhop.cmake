# Shared build settings for every Skyhop target.
add_library(skyhop_options INTERFACE)
target_compile_options(skyhop_options INTERFACE -Wall -Wextra)
target_include_directories(skyhop_options INTERFACE ${PROJECT_SOURCE_DIR})
if(SKYHOP_SANITIZE)
  target_compile_options(skyhop_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(skyhop_options INTERFACE -fsanitize=address,undefined)
endif()

if(SKYHOP_FUZZ)
  # Every library is instrumented for coverage and checked; only the fuzz programs link libFuzzer's main.
  # clang-14 cannot assemble our coroutines with coverage and the whole of UBSan together, so UBSan is
  # the set of checks that matter for parsers (overflow, shifts, bounds, float casts).
  set(SKYHOP_FUZZ_UBSAN signed-integer-overflow,shift,bounds,float-cast-overflow,integer-divide-by-zero,return,unreachable)
  target_compile_options(skyhop_options INTERFACE -fsanitize=fuzzer-no-link,address,${SKYHOP_FUZZ_UBSAN}
                         -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(skyhop_options INTERFACE -fsanitize=address,${SKYHOP_FUZZ_UBSAN})
endif()

# Headers the build writes: the block kinds' ids, which tools/assetgen makes from its kinds (it hangs the
# step on skyhop_block_ids, so whatever links that waits for it). The browser build runs no tools and
# takes the desktop release tree's header, as it takes that tree's generated resources.
if(EMSCRIPTEN)
  set(SKYHOP_GENERATED_DIR ${PROJECT_SOURCE_DIR}/build/release/generated CACHE PATH
      "The desktop build's generated headers (make release writes them)")
else()
  set(SKYHOP_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
endif()
add_library(skyhop_block_ids INTERFACE)
target_include_directories(skyhop_block_ids INTERFACE ${SKYHOP_GENERATED_DIR})

# skyhop_folder_library(NAME DEPS...): a static library of every .cpp under the current folder.
# A folder with no sources yet is an interface library, so folders that name it still configure.
function(skyhop_folder_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # Each platform builds its own backend folders: sdl/ on the desktop, web/ in the browser.
  if(EMSCRIPTEN)
    list(FILTER sources EXCLUDE REGEX "/sdl/")
    foreach(file ${SKYHOP_DESKTOP_ONLY})
      list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/${file})
    endforeach()
  else()
    list(FILTER sources EXCLUDE REGEX "/web/")
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC skyhop_options ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE skyhop_options ${ARGN})
  endif()
endfunction()
