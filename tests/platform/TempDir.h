#pragma once
// The older names of the shared test helpers, for the tests that still use
// them: a temporary folder and an environment setting (tests/support).
#include "tests/support/EnvVar.h"
#include "tests/support/TempFolder.h"

namespace testutil {

using TempDir = testsupport::TempFolder;
using testsupport::EnvVar;

}  // namespace testutil
