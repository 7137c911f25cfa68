# Everything but the app's entry point lives in tembra_core, so JUCE is compiled exactly once and the app,
# the tests, the tools and the benchmarks all run the same code.

set(TEMBRA_WARNINGS -Wall -Wextra -Wshadow -Wno-missing-field-initializers -Werror)

file(GLOB_RECURSE TEMBRA_CORE_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
list(FILTER TEMBRA_CORE_SOURCES EXCLUDE REGEX "/src/app/Main\\.cpp$")
# The plugin's entry point belongs to the plugin alone (cmake/TembraPlugin.cmake).
list(FILTER TEMBRA_CORE_SOURCES EXCLUDE REGEX "/src/plugin/PluginEntry\\.cpp$")

add_library(tembra_core STATIC ${TEMBRA_CORE_SOURCES})
target_include_directories(tembra_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
# The plugins link the same library into shared objects: position-independent, and exporting nothing of its own so
# two instruments (or a host built on the same framework) never bind to each other's copy.
set_target_properties(tembra_core PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

set(TEMBRA_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    # The plugin test host loads the built bundles with the framework's own hosting.
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_APPLICATION_NAME_STRING="Tembra"
    JUCE_APPLICATION_VERSION_STRING="${TEMBRA_VERSION}")
target_compile_definitions(tembra_core PRIVATE ${TEMBRA_JUCE_DEFINITIONS})

# The shipped data (factory patches, demo patterns) is compiled in from resources/. Binary data is plain bytes, so
# its small library links no JUCE module and JUCE is still compiled only once.
file(GLOB_RECURSE TEMBRA_RESOURCE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.json)
juce_add_binary_data(tembra_resources
    NAMESPACE TembraResources
    HEADER_NAME TembraResources.h
    SOURCES ${TEMBRA_RESOURCE_FILES})
# Linked into the plugins' shared objects too.
set_target_properties(tembra_resources PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden)
# juceaide's rule depends only on its list of file names; an edited resource must be compiled in again too.
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_tembra_resources/JuceLibraryCode/BinaryData1.cpp
    APPEND DEPENDS ${TEMBRA_RESOURCE_FILES})

target_link_libraries(tembra_core
    PRIVATE
        tembra_resources
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_cryptography
    PUBLIC
        PkgConfig::TEMBRA_SYSTEM_LIBS
        juce::juce_recommended_config_flags
        juce::juce_recommended_lto_flags)

# Consumers include the JUCE headers too: hand them the modules' definitions and include paths,
# but not their sources (linking a juce:: module to a second target would compile JUCE again).
target_compile_definitions(tembra_core INTERFACE
    $<TARGET_PROPERTY:tembra_core,COMPILE_DEFINITIONS>)
target_include_directories(tembra_core SYSTEM INTERFACE
    $<TARGET_PROPERTY:tembra_core,INCLUDE_DIRECTORIES>)

set_source_files_properties(${TEMBRA_CORE_SOURCES} PROPERTIES COMPILE_OPTIONS "${TEMBRA_WARNINGS}")
