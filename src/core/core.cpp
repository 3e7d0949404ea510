// Program core: placeholder translation unit until the core modules land.
