#pragma once

// How a step of a tick ended: the tick goes on, or a failure question ended it.
enum class TickStep { Continue, TickEnded };
