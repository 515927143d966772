// Where the tests' tree is: its source folder and its build folder. Both are compiled into one
// small generated object (fw_use_test_paths in cmake/EngineBuild.cmake) rather than passed as
// definitions, so that no other object's compile depends on the clone's folder and a clone in
// another folder hits the compiler cache for all of them.
#pragma once

namespace FwTestPaths {

extern const char* const SourceRoot;
extern const char* const BuildRoot;

} // namespace FwTestPaths
