# Warnings and common settings for our own targets only.
function(vistrel_target_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Werror)
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER)
endfunction()

# A library of pure rules: Qt Core only, so no widget header can reach it.
function(vistrel_core_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC Qt6::Core)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  vistrel_target_settings(${name})
endfunction()
