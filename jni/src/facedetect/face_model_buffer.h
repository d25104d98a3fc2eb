// The process-wide face-model blob: the whole content of the face model file, which every
// request's detector reads in place.
#pragma once

// Null whenever no blob is stored; owned by the functions below.
extern unsigned char* ZQM_MulitFaceModel_Buffer;

// Stores a copy of length + 1 bytes of data (the caller's last byte is the terminating zero).
// A blob already stored is released first. Returns 1, or 0 when the first length bytes are not
// a well-formed face model (ZQM_MultiFaceCheckModel) or the buffer cannot be had (the global
// is then null).
int ZQM_MultiFaceLoadAllModel(long length, const unsigned char* data);

// Frees *buffer when it is not null and sets it to null. Always returns 1.
int ZQM_MultiFaceReleaseModel(unsigned char** buffer);

// Releases ZQM_MulitFaceModel_Buffer. Always returns 1.
int ZQM_MultiFaceReleaseAllModel();
