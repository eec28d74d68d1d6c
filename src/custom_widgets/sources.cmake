# The grid widgets, compiled into editor_ui.
target_sources(editor_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/clean_table_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clean_table_view.h
    ${CMAKE_CURRENT_LIST_DIR}/clean_table_view_colors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clean_table_view_columns.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clean_table_view_editing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clean_table_view_guides.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clean_table_view_menu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clean_table_view_selection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/combo_box_delegate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/combo_box_delegate.h
    ${CMAKE_CURRENT_LIST_DIR}/custom_header_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/custom_header_view.h
    ${CMAKE_CURRENT_LIST_DIR}/inline_editors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/inline_editors.h
    ${CMAKE_CURRENT_LIST_DIR}/no_hover_delegate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/no_hover_delegate.h
    ${CMAKE_CURRENT_LIST_DIR}/overlay_table_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_table_view.h
    ${CMAKE_CURRENT_LIST_DIR}/prompter.h
    ${CMAKE_CURRENT_LIST_DIR}/single_line_validator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/single_line_validator.h
    ${CMAKE_CURRENT_LIST_DIR}/widget_log.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widget_log.h
)
