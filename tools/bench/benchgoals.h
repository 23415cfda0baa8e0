#pragma once

#include "benchresults.h"
#include "goals.h"

// Every goal of the benchmark against what the run measured, in the order of the report.
Goals goalsOf(const RunResults &run);
