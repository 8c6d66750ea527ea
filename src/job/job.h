#pragma once

#include <cstddef>

#include "job/records.h"

namespace plix {

// Variants 0 to NAME_VARIANTS - 1 are tried for an output directory, one
// more for a single entry moved up: the mark stays one digit and a hyphen.
constexpr int NAME_VARIANTS = 5;

// Extracts one operand and prints its result path. False when anything
// failed; every cause has been reported.
bool extract_archive(char* archive);

// Builds the effective name in a new buffer held by files.link_name (end in
// files.link_end) from the archive's base name: with an extension (-e), "."
// and the extension are appended unless the name already ends in them.
void build_effective_name(job& j, const char* extension);

// Chooses the wrapper for the effective name in files.link_name, with the
// extension it was built with, and sets extractor and stem_length;
// extractor stays null when none matches.
void find_extractor(job& j, const char* extension);

// Writes variant index of the first length characters of name at dst, which
// has room for length + 3: the name, "1-" and the name, or from index 2 on
// only the leading digit over a variant already there. Returns the end.
char* name_variant(int index, char* dst, const char* name, std::size_t length);

// Frees what the job owns, except target.
void release_job(job& j);

}  // namespace plix
