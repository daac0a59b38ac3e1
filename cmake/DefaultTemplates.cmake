# Builds the default report templates (share/templates/*.frf) into the store
# library: a generated source defines DefaultTemplates() of
# store/DefaultTemplates.h with each file's name and bytes.
file(GLOB MIRVAK_DEFAULT_TEMPLATES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/share/templates/*.frf)
set(MIRVAK_TEMPLATES_SOURCE ${CMAKE_BINARY_DIR}/generated/DefaultTemplatesData.cpp)
add_custom_command(
  OUTPUT ${MIRVAK_TEMPLATES_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DTEMPLATES_DIR=${CMAKE_SOURCE_DIR}/share/templates
          -DOUTPUT=${MIRVAK_TEMPLATES_SOURCE} -P ${CMAKE_CURRENT_LIST_DIR}/EmbedTemplates.cmake
  DEPENDS ${MIRVAK_DEFAULT_TEMPLATES} ${CMAKE_CURRENT_LIST_DIR}/EmbedTemplates.cmake
  COMMENT "Embedding the default report templates")
target_sources(store PRIVATE ${MIRVAK_TEMPLATES_SOURCE})
