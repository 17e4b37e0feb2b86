// Placeholder until the graphics types land.
