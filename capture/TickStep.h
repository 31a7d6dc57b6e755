#pragma once

// How a step of a tick ended: it found nothing to do; it captured something and the tick goes
// on; it found the text it captured last (nothing new, but nothing lost either); it could not
// capture the copy and leaves it on the clipboard, which ends the tick; or a failure question
// ended the tick, and the same copy is taken again by the next one.
enum class TickStep { Continue, Captured, Known, Refused, TickEnded };
