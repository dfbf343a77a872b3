// The one source of a target that only builds a set of precompiled headers for others to reuse.
