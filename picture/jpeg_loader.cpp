// libjpeg loaded on its first call rather than when the program starts: the window needs it
// only for a JPEG avatar, and mapping and binding it at start cost the window's first view for
// nothing. These definitions take the place of the library's functions that jpeg.cpp calls, and
// forward each call to the library. Without the library a decoding fails as a bad file does.
//
// Hidden, so that they never stand in for libjpeg's own functions inside libjpeg.
#include <dlfcn.h>

#include <cstddef>
#include <cstdio>

#include "text/late_library.h"

#pragma GCC visibility push(hidden)
#include <jpeglib.h>

namespace {

constexpr char library_name[] = HOTCOMMENTS_JPEG_LIBRARY;
using Library = hc::late::Library<library_name>;

}  // namespace

extern "C" {

jpeg_error_mgr* jpeg_std_error(jpeg_error_mgr* errors) {
  *errors = {};  // the caller sets what it needs; without the library nothing else is called
  return Library::call<&jpeg_std_error>("jpeg_std_error", errors, errors);
}

void jpeg_CreateDecompress(j_decompress_ptr info, int version, std::size_t size) {
  if (Library::real_function<&jpeg_CreateDecompress>("jpeg_CreateDecompress") == nullptr) {
    info->err->error_exit(reinterpret_cast<j_common_ptr>(info));  // does not return
    return;
  }
  Library::call_for_effect<&jpeg_CreateDecompress>("jpeg_CreateDecompress", info, version, size);
}

void jpeg_mem_src(j_decompress_ptr info, const unsigned char* bytes, unsigned long size) {
  Library::call_for_effect<&jpeg_mem_src>("jpeg_mem_src", info, bytes, size);
}

int jpeg_read_header(j_decompress_ptr info, boolean require_image) {
  return Library::call<&jpeg_read_header>("jpeg_read_header", JPEG_SUSPENDED, info, require_image);
}

boolean jpeg_start_decompress(j_decompress_ptr info) {
  return Library::call<&jpeg_start_decompress>("jpeg_start_decompress", boolean{FALSE}, info);
}

JDIMENSION jpeg_read_scanlines(j_decompress_ptr info, JSAMPARRAY rows, JDIMENSION most) {
  return Library::call<&jpeg_read_scanlines>("jpeg_read_scanlines", JDIMENSION{0}, info, rows,
                                             most);
}

void jpeg_destroy_decompress(j_decompress_ptr info) {
  Library::call_for_effect<&jpeg_destroy_decompress>("jpeg_destroy_decompress", info);
}

}  // extern "C"

#pragma GCC visibility pop
