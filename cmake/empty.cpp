// Keeps a layer that has no files yet buildable.
