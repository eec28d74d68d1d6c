# The grid widgets, compiled into editor_ui.
target_sources(editor_ui PRIVATE
)
