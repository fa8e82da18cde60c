// Assembly-level optimizer.
#pragma once

void optimize_assembly();
