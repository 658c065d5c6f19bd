// grivo-lecture.so: the reading of images for the window, which loads it when it reads a book.

#include "vision/reader_api.h"

extern "C" __attribute__((visibility("default"))) const grivo::vision::ReaderApi*
grivo_reader_api() {
    return &grivo::vision::linked_reader();
}
