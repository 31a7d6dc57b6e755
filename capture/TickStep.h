#pragma once

// How a step of a tick ended: it found nothing to do, it captured something and the tick goes
// on, or a failure question ended the tick.
enum class TickStep { Continue, Captured, TickEnded };
