# Optional checked builds, each in its own build folder (see tools/sanitize.sh and tools/fuzz.sh):
#   -DTEMBRA_SANITIZE=address,undefined   AddressSanitizer + UndefinedBehaviorSanitizer
#   -DTEMBRA_SANITIZE=thread              ThreadSanitizer
#   -DTEMBRA_FUZZ=ON                      libFuzzer targets in fuzz/ (clang only; combine with address,undefined)
# The flags apply to every target, JUCE included, so a fault inside the framework is reported where it happens.

set(TEMBRA_SANITIZE "" CACHE STRING "Sanitizers for a checked build, e.g. address,undefined or thread")
option(TEMBRA_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)

if(TEMBRA_SANITIZE)
    add_compile_options(-fsanitize=${TEMBRA_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${TEMBRA_SANITIZE})
    add_compile_definitions(TEMBRA_SANITIZED_BUILD=1)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # With the sanitizers' instrumentation GCC 12 reports a false "may be used uninitialized" inside <regex>;
        # the plain build keeps the warning.
        add_compile_options(-Wno-maybe-uninitialized)
    endif()
endif()

if(TEMBRA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TEMBRA_FUZZ needs clang (libFuzzer), e.g. CXX=clang++-14")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(TEMBRA_SANITIZE MATCHES "undefined" AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # JUCE copies an empty MemoryBlock with memcpy (nullptr, nullptr, 0) (every juce::URL copy does); no byte
    # moves, but the call breaks memcpy's non-null contract and would stop every test that copies a URL. Only
    # that one check, and only in the framework's core, is left out.
    set_source_files_properties(${JUCE_MODULES_DIR}/juce_core/juce_core.cpp
        PROPERTIES COMPILE_OPTIONS -fno-sanitize=nonnull-attribute)
endif()
