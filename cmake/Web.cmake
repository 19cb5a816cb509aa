# Settings for building with Emscripten (WebAssembly): the web host's page and
# the replay tool under node.

# Windows never maps the first 64 KiB of the address space, which is what lets
# IS_INTRESOURCE tell an integer identifier from a string pointer ("WAVE",
# "sequencer"). WebAssembly memory starts at 0 and Emscripten places static
# data from 1024 on, so every such string would look like an identifier; the
# data starts above 64 KiB instead.
add_link_options(-sGLOBAL_BASE=65536 -sALLOW_MEMORY_GROWTH=1)

# memory.copy and memory.fill for memcpy and memset (the frame copies and
# clears whole pictures), and 128-bit vectors for the blit loops; every
# browser and node of the last years has both. With -msse2 the blits' SSE2
# rows are compiled too, Emscripten carrying the intrinsics to WebAssembly's
# vectors.
add_compile_options(-mbulk-memory -msimd128 -msse2)
add_link_options(-mbulk-memory -msimd128)
