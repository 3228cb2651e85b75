# The page-side scripts, embedded into the shell's core.
embed_text_files(kiosque_core kiosque::scripts shell_scripts.h
  core=${CMAKE_CURRENT_LIST_DIR}/core.js
  freeze_prototype=${CMAKE_CURRENT_LIST_DIR}/freeze_prototype.js
  message_encoding=${CMAKE_CURRENT_LIST_DIR}/message_encoding.js
  request=${CMAKE_CURRENT_LIST_DIR}/request.js
  path=${CMAKE_CURRENT_LIST_DIR}/path.js
  event=${CMAKE_CURRENT_LIST_DIR}/event.js
  drag=${CMAKE_CURRENT_LIST_DIR}/drag.js)
