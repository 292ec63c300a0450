// Where the tests find the source tree's folders and the built program. The paths are
// written into one small generated source at configure time, not into every test's
// command line, so the compiles of the test files are the same in every clone and
// ccache shares them.
#pragma once

namespace testsupport
{
// tests/data under the source root.
const char* testDataDir();
// data/ under the source root: the shipped data.
const char* shippedDataDir();
// The KV2031 program; empty when this build has none.
const char* programPath();
// new-pictures/ under the build folder: where a picture that differs from its reference is
// written for review.
const char* newPicturesDir();
} // namespace testsupport

#ifndef KV_TEST_DATA_DIR
#define KV_TEST_DATA_DIR (::testsupport::testDataDir())
#endif
#ifndef KV_DATA_DIR
#define KV_DATA_DIR (::testsupport::shippedDataDir())
#endif
#ifndef KV2031_PROGRAM
#define KV2031_PROGRAM (::testsupport::programPath())
#endif
