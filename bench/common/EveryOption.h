#pragma once

#include "engine/Engine.h"

// Random mode with every option on, letters and numbers both, at the window's
// default bias and run limit: the slowest case change there is, which is what
// the benchmarks time.
inline constexpr engine::CaseChangeOptions kEveryOption{engine::CharScope::Both,
                                                        engine::ChangeMode::Random,
                                                        engine::StartCase::RandomCase,
                                                        true,
                                                        true,
                                                        true,
                                                        50.0F,
                                                        0.0F,
                                                        100.0F,
                                                        5.0F};
