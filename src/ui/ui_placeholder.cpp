// The widget library starts empty; windows and controls are added here.
