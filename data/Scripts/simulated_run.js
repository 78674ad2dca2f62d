// simulated_run.js: a measurement from start to saved files without a dialog.
//
// Start the program with `scripts/run --simulated`, then choose Scripts -> Run script ... and
// pick this file. The script starts the simulated driver on white phase noise with
// a small frequency offset, lets it deliver its points as fast as the program takes them, and
// when the run is done prints the Allan deviation at the first tau and saves the measurement
// (.VXM) and a picture of the window (.PNG) in the working folder.

var DRIVER = "Simulated phase source ...";

function EventRunScript()
{
   AcqClearParams();
   AcqSetParam("Sample Interval", "1");         // tau0, seconds
   AcqSetParam("Frequency Offset", "1e-10");    // y0
   AcqSetParam("White Phase Sigma", "1e-9");    // x noise, seconds rms
   AcqSetParam("Points Delivered", "20000");    // the run ends after this many points
   AcqSetParam("Duration Type", "1");           // Duration in seconds
   AcqSetParam("Duration", "20000");            // seconds the record holds: all of them
   AcqSetParam("Paced", "False");               // do not wait tau0 between points

   // true: start without the driver's dialog; without the simulated driver loaded the call throws
   var started = false;
   try
   {
      started = AcqStartAcquisition(DRIVER, true);
   }
   catch (e)
   {
      Print(e);
   }
   // The command stands on a line of its own, so the box never breaks it and it copies whole.
   if (!started)
      ScriptAlertBox("simulated_run.js", "The simulated driver did not start: run the program with\nscripts/run --simulated");
}

function EventAcqDone(user_value, success)
{
   if (!success)
   {
      Print("The run did not complete");
      ScriptEnd();
      return;
   }

   var taus = [];
   var sigmas = [];
   AcqGetXDEVBins("a", taus, sigmas);           // "a": Allan deviation bins
   Print("Points: " + AcqNumAcquiredPoints());
   Print("ADEV at tau0 = " + taus[0] + " s: " + sigmas[0]);

   MeasurementSelectView("a");
   Print("Saved " + FileSave("", "simulated_run.vxm"));
   Print("Saved " + FileSave("", "simulated_run.png"));
   ScriptEnd();
}
