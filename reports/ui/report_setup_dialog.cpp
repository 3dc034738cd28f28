// The print-setup dialog of report runs.
