/* libPellucor.so is the whole core archive; a shared library target needs one source of its own. */
